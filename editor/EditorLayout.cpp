/*
 * Builds and runs one plug-in instance's editor. The constructor lays out the panels from the
 * panel table, makes one value control for each parameter the place table names, then adds the
 * tab, preset, beat and top-bar buttons, and hooks the body's idle to DeliverNotices. Each
 * control's callbacks read the parameter model through Plugin and write back through Link, or
 * straight to the plug-in when Link has no SetValue. Changes from other threads only set Marks,
 * and DeliverNotices turns them into repaints on the user-interface thread. Once Destroying is set
 * by BeginDestroy or the destructor, the notice and refresh paths do nothing.
 */
#include "editor/EditorLayout.h"

#include "editor/EditorPlaces.h"
#include "editor/TopBarControls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace brindle {

namespace {

using namespace layout;

// Style becomes the control's StyleIndex. Switch makes a switch instead of a fader. Box and Menu
// set ValueBoxLook and ClickMenu.
struct TCodeLook {
    int Style;
    bool Knob, Switch, Box, Menu;
};

// MakeControl reads row Code directly, so the rows must stay in the code order their comments name
// (K1 first, M1 last), and every code must be below the row count of seven.
const TCodeLook kCodeLooks[] = {
    {1, true, false, false, false}, // K1
    {2, true, false, false, false}, // K2
    {0, false, true, false, false}, // S
    {0, false, false, true, false}, // B0
    {1, false, false, true, false}, // B1
    {0, false, false, true, true},  // M0
    {1, false, false, true, true},  // M1
};

// Sub-preset group of each unit page's "Preset" button.
const int kSubPresetGroups[8] = {10, 12, 11, 13, 14, 15, 16, 17};

// The delay page's "Beat" menu: item N sets both delay lengths to N sixteenth notes, in ticks
// (the delay's tempo unit, 1/120 beat), and the delay's time unit to ticks. Its items are tagged
// N * 250.
constexpr int kBeatItems = 24;
// Menu item n carries tag 250 n, so item 24 has tag 6000. Choosing an item runs ChooseBeat(n),
// which does not read the tag.
constexpr int kBeatItemTagStep = 250;
constexpr int kTicksPerBeat = 120;
// 120 / 4 gives 30 ticks per sixteenth. Item 4 therefore sets 120 ticks (one beat), and item 24
// sets 720.
constexpr int kTicksPerSixteenth = kTicksPerBeat / 4;
constexpr double kTimeUnitTicks = 1.0; // the time unit's "Tick"
// These names are looked up only when a beat is chosen. A name the parameter set lacks is skipped,
// and the other settings still apply.
constexpr std::string_view kDelayTimeUnitParam = "DlyTimeUnit";
constexpr std::string_view kDelayLengthParams[] = {"DlyL", "DlyR"};

// Index of each named parameter of the plug-in's parameter model.
std::map<std::string, int, std::less<>> ParamIndexByName(const TDSPBasePlugin& Plugin) {
    // std::less<> lets ChooseBeat look up a string_view key without building a string. emplace
    // keeps the first index when two parameters share a name, and indices without info are left
    // out.
    std::map<std::string, int, std::less<>> indexOf;
    for (int i = 0; i < Plugin.ParamInfoCount(); ++i)
        if (const TParamInfo* info = Plugin.GetParamInfo(i))
            indexOf.emplace(std::string(info->Name.View()), i);
    return indexOf;
}

// A value control that tells the host when a drag starts and ends.
template <typename TBase> class TEditedControl : public TBase {
public:
    // Link refers to the layout's own TEditorLink member, so the control must not outlive the
    // layout.
    TEditedControl(TSPThemeGUIPanel* Owner, const TEditorLink& EditLink)
        : TBase(Owner), Link(EditLink) {}

    // The base press may start a gesture. BeginEdit goes out once when GestureDepth is above zero
    // after it, and Editing stops a further press in the same gesture from sending another.
    void MouseDown(TMouseButton Button, bool Shift, int X, int Y, bool& Handled) override {
        TBase::MouseDown(Button, Shift, X, Y, Handled);
        if (this->GestureDepth > 0 && !Editing) {
            Editing = true;
            if (Link.BeginEdit)
                Link.BeginEdit(this->ParamIndex);
        }
    }
    // EndEdit answers the earlier BeginEdit only after the base release brings GestureDepth back
    // to zero, so nested presses still give one begin and one end.
    void MouseUp(TMouseButton Button, bool Shift, int X, int Y, bool& Handled) override {
        TBase::MouseUp(Button, Shift, X, Y, Handled);
        if (Editing && this->GestureDepth == 0) {
            Editing = false;
            if (Link.EndEdit)
                Link.EndEdit(this->ParamIndex);
        }
    }

private:
    const TEditorLink& Link;
    bool Editing = false;
};

} // namespace

// The order matters. Controls is sized to the parameter count (a negative count gives none) before
// BuildControls indexes it. Panels exist before controls and buttons are placed in them, and the
// top-bar panel exists before its commands.
TEditorLayout::TEditorLayout(TDSPBasePlugin& Owner, TEditorLink EditorLink, int Theme,
                             std::string Title)
    : Plugin(Owner), Link(std::move(EditorLink)), ThemeNumber(Theme),
      TreeBody(std::make_unique<TSPThemeGUIBody>()) {
    Controls.assign(std::size_t(std::max(Plugin.ParamInfoCount(), 0)), nullptr);
    BuildPanels(Title);
    BuildControls();
    BuildButtons();
    BuildTopBarCommands();
    TSPThemeGUIBody& body = *TreeBody;
    body.SetTheme(ThemeNumber);
    // From here on, each idle of the body drains Marks into repaint requests.
    body.OnIdle = [this] { DeliverNotices(); };
}

// Purge runs again after BeginDestroy's own purge, for anything posted for this layout in between.
TEditorLayout::~TEditorLayout() {
    BeginDestroy();
    TPostBack::Purge(this);
}

void TEditorLayout::BeginDestroy() {
    Destroying = true;
    TPostBack::Purge(this);
}

// Panels is indexed by panel number. Each row's parent is read from Panels while the row is built,
// so the table must list a parent before its children, or the child gets a null parent. Panel
// rectangles become absolute positions, narrowed to 16 bits.
void TEditorLayout::BuildPanels(const std::string& Title) {
    TSPThemeGUIBody& body = *TreeBody;
    body.Width = kEditorWidth;
    body.Height = kEditorHeight;
    Panels.assign(kPanelCount, nullptr);
    Panels[kBody] = &body;
    for (const TPanelPlace& place : PanelPlaces()) {
        auto* panel = new TSPThemeGUIPanel(Panels[std::size_t(place.Parent)], place.Caption);
        panel->AbsLeft = std::int16_t(place.Left);
        panel->AbsTop = std::int16_t(place.Top);
        panel->Width = std::int16_t(place.Width);
        panel->Height = std::int16_t(place.Height);
        panel->PageGroup = std::int16_t(place.Group);
        panel->Page = std::int16_t(place.Page);
        panel->StyleIndex = std::int16_t(place.Style);
        Panels[std::size_t(place.Number)] = panel;
    }
    body.StyleIndex = 2;
    // The title starts at Left 550 in the top bar, and BuildTopBarCommands keeps its buttons to
    // the left of it.
    auto* title = new TSPThemeGUILabel(Panels[kTopBar]);
    title->Top = 2;
    title->Left = 550;
    title->Caption = Title;
}

// Places are matched to parameters by exact name. A name the parameter set lacks adds one to
// Missing and makes no control. When two places name one parameter, the later place wins. Controls
// stays null for any parameter without a place.
void TEditorLayout::BuildControls() {
    const std::vector<TPlace> places = ControlPlaces();

    const std::map<std::string, int, std::less<>> indexOf = ParamIndexByName(Plugin);

    // Placed in parameter order, which is also the painting order.
    std::vector<const TPlace*> byIndex(Controls.size(), nullptr);
    for (const TPlace& place : places) {
        const auto found = indexOf.find(place.Name);
        if (found == indexOf.end()) {
            ++Missing;
            continue;
        }
        byIndex[std::size_t(found->second)] = &place;
    }
    for (std::size_t i = 0; i < byIndex.size(); ++i) {
        const TPlace* place = byIndex[i];
        if (!place)
            continue;
        TSPThemeGUIControl* control =
            MakeControl(int(i), place->Code, Panels[std::size_t(place->Panel)]);
        control->Top = std::int16_t(place->Top);
        control->Left = std::int16_t(place->Left);
        control->Caption = place->Caption;
        // The caption is also the parameter's short name (the controller windows show it).
        if (TParamInfo* info = Plugin.GetParamInfo(int(i)); info && info->Caption.View().empty())
            info->Caption.Set(place->Caption);
        // '>' puts the caption on the right and '<' on the left, both centred vertically. Any
        // other Align keeps the control's default caption placement.
        if (place->Align == '>')
            control->CaptionHAlign = 2, control->CaptionVAlign = 1;
        else if (place->Align == '<')
            control->CaptionHAlign = 0, control->CaptionVAlign = 1;
        Controls[i] = control;
    }
}

// Every control works on normalised 0..1 values, and the parameter's step is scaled to that range.
// For example, Step 1 with Min 0 and Max 10 gives 0.1. A range of zero or less gives a step of 1.
// info is not checked for null here; BuildControls only passes indices that ParamIndexByName found
// with info.
TSPThemeGUIControl* TEditorLayout::MakeControl(int Index, int Code, TSPThemeGUIPanel* Panel) {
    const TCodeLook& look = kCodeLooks[Code];
    TSPThemeGUIController* control = nullptr;
    if (look.Switch)
        control = new TEditedControl<TSPThemeGUISwitch>(Panel, Link);
    else
        control = new TEditedControl<TSPThemeGUIFader>(Panel, Link);
    control->StyleIndex = std::int16_t(look.Style);
    control->ValueBoxLook = look.Box;
    control->ClickMenu = look.Menu;
    control->ParamIndex = std::int16_t(Index);
    control->Min = 0.0f;
    control->Max = 1.0f;
    const TParamInfo* info = Plugin.GetParamInfo(Index);
    const float range = info->Max - info->Min;
    control->SetStep(range > 0.0f ? info->Step / range : 1.0f);

    control->GetValue = [this](TSPThemeGUIControl& C) {
        return Plugin.GetParamNormalized(C.ParamIndex);
    };
    // A change made during a drag (GestureDepth above zero) is passed on as automated so the host
    // records it. Without a SetValue link, the plug-in stores the value itself and nothing is
    // reported.
    control->OnValueChange = [this](TSPThemeGUIControl& C, float& V) {
        const bool automated = C.GestureDepth > 0;
        if (Link.SetValue) {
            Link.SetValue(C.ParamIndex, V, automated);
        } else {
            Plugin.SetParamNormalized(C.ParamIndex, V);
        }
    };
    // Denormalises the value before asking the plug-in for its text. For example, Min -12, Max 12
    // and V 0.25 give -6.
    control->GetValueText = [this](TSPThemeGUIControl& C, std::string& Text, float V) {
        const TParamInfo* param = Plugin.GetParamInfo(C.ParamIndex);
        if (!param)
            return;
        Text = Plugin.GetParamDisplay(C.ParamIndex,
                                      double(param->Min) + double(V) * (param->Max - param->Min));
    };
    // Offers every whole value from the rounded minimum to the rounded maximum, each shown with
    // the plug-in's text. For example, Min 0 and Max 3 give four choices.
    control->GetChoices = [this](TSPThemeGUIControl& C, std::vector<std::string>& Choices) {
        const TParamInfo* param = Plugin.GetParamInfo(C.ParamIndex);
        if (!param)
            return;
        const int first = int(std::lround(param->Min)), last = int(std::lround(param->Max));
        for (int k = first; k <= last; ++k)
            Choices.push_back(Plugin.GetParamDisplay(C.ParamIndex, k));
    };
    control->GetHint = [this](TSPThemeGUIControl& C, std::string& Hint) { Hint = HintOf(C); };
    // Without parameter info, the default is the current value, so a reset changes nothing.
    control->GetDefault = [this](TSPThemeGUIControl& C) {
        const TParamInfo* param = Plugin.GetParamInfo(C.ParamIndex);
        return param ? param->Default : C.Value();
    };
    // Link is called only while the tree's learn mode is on, the control has a root and parameter
    // info, and LearnClick is set.
    control->OnLearnClick = [this](TSPThemeGUIControl& C) {
        if (C.Root && C.Root->LearnActive && Plugin.GetParamInfo(C.ParamIndex) && Link.LearnClick)
            Link.LearnClick(C.ParamIndex);
    };
    return control;
}

// Lines are joined by newlines. First comes the description if there is one, then a line such as
// "Reverb Mix = 0.5 (0..1)". A "Shows ..." line follows only when the control's own text differs
// from that real value, then one "MIDI ..." line for each mapped controller.
std::string TEditorLayout::HintOf(TSPThemeGUIControl& Control) {
    const TParamInfo* param = Plugin.GetParamInfo(Control.ParamIndex);
    if (!param)
        return {};
    // What the control is for; the parameter's full name with its value and range in the
    // parameter's own units and, where it differs, the text the control shows (the whole
    // choice name, which a value box may cut); then the controllers that move it.
    std::string hint(param->Description.View());
    if (!hint.empty())
        hint += '\n';
    // %.6g keeps six significant digits and drops trailing zeros, so 0.5 prints as 0.5 and 1000000
    // as 1e+06.
    const auto number = [](double Value) {
        char text[32];
        std::snprintf(text, sizeof text, "%.6g", Value);
        return std::string(text);
    };
    const std::string real = number(Plugin.GetParamReal(Control.ParamIndex));
    hint += std::string(param->Name.View()) + " = " + real + " (" + number(param->Min) + ".." +
            number(param->Max) + ")";
    std::string shown;
    if (Control.GetValueText)
        Control.GetValueText(Control, shown, Control.Value());
    if (!shown.empty() && shown != real)
        hint += "\nShows " + shown;
    if (Link.MappedControllers)
        for (const std::string& line : Link.MappedControllers(Control.ParamIndex))
            hint += "\nMIDI " + line;
    return hint;
}

// The eight unit tabs sit on the body, 64 pixels apart from Left 1 (the last at 449), and select
// pages 0..7 of the unit page group. The two FX tabs sit on the FX Out page, 20 pixels apart.
void TEditorLayout::BuildButtons() {
    TSPThemeGUIBody& body = *TreeBody;
    auto* menu = new TSPThemeGUIPopupButton(Panels[kTopBar]);
    menu->Top = 13;
    menu->Left = 225;
    menu->Caption = "Menu...";
    menu->OnFillMenu = [this](TSPThemeGUIButton&, TMenuItem& Menu, bool) {
        if (Link.FillPluginMenu)
            Link.FillPluginMenu(Menu);
    };

    const char* const unitTabs[8] = {"Reverb", "Chorus", "Distortion", "XFilter",
                                     "Delay",  "Phaser", "EQ",         "FX Out"};
    for (int k = 0; k < 8; ++k) {
        auto* tab = new TSPThemeGUINoteBookButton(&body);
        tab->Top = 142;
        tab->Left = std::int16_t(1 + 64 * k);
        tab->Caption = unitTabs[k];
        tab->PageGroup = kUnitPageGroup;
        tab->Page = std::int16_t(k);
        tab->ExtraRegionKey = kUnitPageGroup;
    }
    const char* const fxTabs[2] = {"FX", "FXMod"};
    for (int k = 0; k < 2; ++k) {
        auto* tab = new TSPThemeGUINoteBookButton(Panels[kFxOutPage]);
        tab->Top = std::int16_t(2 + 20 * k);
        tab->Left = 2;
        tab->Caption = fxTabs[k];
        tab->PageGroup = kFxOutPageGroup;
        tab->Page = std::int16_t(k);
        tab->ExtraRegionKey = kFxOutPageGroup;
    }
    // kReverbPage + k assumes the eight unit page numbers are consecutive and in tab order. Page k
    // keeps preset group kSubPresetGroups[k] in its Tag and hands it to FillSubPresetMenu; the
    // chorus page asks for group 12.
    for (int k = 0; k < 8; ++k) {
        auto* preset = new TSPThemeGUISubPresetsButton(Panels[std::size_t(kReverbPage + k)]);
        preset->Top = 128;
        preset->Left = 2;
        preset->Caption = "Preset";
        preset->Tag = std::int16_t(kSubPresetGroups[k]);
        preset->OnFillMenu = [this](TSPThemeGUIButton& Button, TMenuItem& Menu, bool) {
            if (Link.FillSubPresetMenu)
                Link.FillSubPresetMenu(Button.Tag, Menu);
        };
    }
    auto* beat = new TSPThemeGUIPopupButton(Panels[kDelayPage]);
    beat->Top = 128;
    beat->Left = 300;
    beat->Caption = "Beat";
    beat->OnFillMenu = [this](TSPThemeGUIButton&, TMenuItem& Menu, bool) {
        // There are twenty-four items, and item 13 opens a second column, so items 1..12 and
        // 13..24 stand side by side. Each action captures n by value.
        for (int n = 1; n <= kBeatItems; ++n) {
            TMenuItem& item = Menu.Add(std::to_string(n), kBeatItemTagStep * n);
            item.NewColumn = n == 13;
            item.Action = [this, n](TMenuItem&) { ChooseBeat(n); };
        }
    };
    // The regions are keyed by the page group numbers that the tabs name as their ExtraRegionKey.
    // Both groups start on page 0, which is Reverb and FX.
    body.AddNamedRegion(kUnitPageGroup, -1, 140, 771, 312);
    body.AddNamedRegion(kFxOutPageGroup, 1, 160, 769, 310);
    body.SelectPage(kUnitPageGroup, 0);
    Panels[kFxOutPage]->SelectPage(kFxOutPageGroup, 0);
}

// Makes five top-bar items: the program selector, whose callbacks defer to Link, and four buttons
// made by command. Each item is stored in TopBar at its TTopBarItem index.
void TEditorLayout::BuildTopBarCommands() {
    // Between "Menu..." (225..281) and the title (from 550), on the line of "Menu...".
    struct TPlace {
        TTopBarItem Item;
        int Left, Width;
        const char* Caption;
    };
    constexpr int kTop = 13, kHeight = 16;
    // From left to right: program 288..418, Undo 424..460, Redo 462..498, A 504..522 and B
    // 524..542, all before the title at 550.
    const TPlace places[] = {{TTopBarItem::Program, 288, 130, ""},
                             {TTopBarItem::Undo, 424, 36, "Undo"},
                             {TTopBarItem::Redo, 462, 36, "Redo"},
                             {TTopBarItem::A, 504, 18, "A"},
                             {TTopBarItem::B, 524, 18, "B"}};
    // TopBar has one slot per row, five in all, matching the five values of TTopBarItem.
    TopBar.assign(std::size(places), nullptr);
    TSPThemeGUIPanel* bar = Panels[kTopBar];
    auto* program = new TProgramSelector(bar, places[0].Left, kTop, places[0].Width, kHeight);
    program->GetCaption = [this](TSPThemeGUIControl&, std::string& Text) {
        if (Link.ProgramText)
            Text = Link.ProgramText();
    };
    program->OnFillMenu = [this](TMenuItem& Menu) {
        if (Link.FillProgramMenu)
            Link.FillProgramMenu(Menu);
    };
    program->OnWheel = [this](int Delta) {
        if (Link.StepProgram)
            Link.StepProgram(Delta);
    };
    TopBar[std::size_t(TTopBarItem::Program)] = program;
    const auto command = [&](const TPlace& Place, std::function<void()> Run,
                             std::function<bool()> Enabled, std::function<bool()> Down) {
        auto* button = new TTopBarButton(bar, Place.Left, kTop, Place.Width, kHeight);
        button->Caption = Place.Caption;
        button->OnClick = [Run = std::move(Run)](TSPThemeGUIButton&, TMouseButton) {
            if (Run)
                Run();
        };
        button->IsEnabled = std::move(Enabled);
        button->IsDown = std::move(Down);
        TopBar[std::size_t(Place.Item)] = button;
    };
    // call and ask capture a reference to a Link member rather than a copy. A button therefore
    // uses whatever that member holds when clicked, and an empty member does nothing or answers
    // false.
    const auto call = [](const std::function<void()>& F) {
        return [&F] {
            if (F)
                F();
        };
    };
    const auto ask = [](const std::function<bool()>& F) { return [&F] { return F && F(); }; };
    // Undo and Redo have no down state. Their enabled state comes from CanUndo and CanRedo.
    command(places[1], call(Link.Undo), ask(Link.CanUndo), {});
    command(places[2], call(Link.Redo), ask(Link.CanRedo), {});
    // State 0 is the A button and state 1 the B button. Each button shows its compare state and
    // looks pressed while CompareShown answers that state.
    for (int state = 0; state < 2; ++state)
        command(
            places[3 + state],
            [this, state] {
                if (Link.ShowCompare)
                    Link.ShowCompare(state);
            },
            {}, [this, state] { return Link.CompareShown && Link.CompareShown() == state; });
}

// An item outside TopBar answers null.
TSPThemeGUIControl* TEditorLayout::TopBarControl(TTopBarItem Item) const {
    const std::size_t n = std::size_t(Item);
    return n < TopBar.size() ? TopBar[n] : nullptr;
}

// A zero turn is refused first. A turn over the visible program selector steps programs and counts
// as taken even without StepProgram; anywhere else, the tree handles it.
bool TEditorLayout::Wheel(int X, int Y, int Delta, bool Fine) {
    auto* program = static_cast<TProgramSelector*>(TopBarControl(TTopBarItem::Program));
    if (Delta == 0)
        return false;
    if (!program || !program->IsVisible() || !program->Rect().Contains(X, Y))
        return TreeBody->Wheel(X, Y, Delta, Fine);
    if (program->OnWheel)
        program->OnWheel(Delta);
    return true;
}

void TEditorLayout::RefreshTopBar() {
    if (Destroying)
        return;
    for (TSPThemeGUIControl* control : TopBar)
        if (control)
            control->RequestRepaint(false);
}

TSPThemeGUIControl* TEditorLayout::ControlOf(int Index) const {
    if (Index < 0 || std::size_t(Index) >= Controls.size())
        return nullptr;
    return Controls[std::size_t(Index)];
}

// Pages 0..6 are unit pages. Pages 7 and 8 select unit page 7 (FX Out) and then its sub-page k -
// 7, so 8 shows FXMod. The background is marked dirty so the next paint redraws the page.
bool TEditorLayout::SelectPage(int k) {
    if (k < 0 || k >= kPageCount)
        return false;
    if (k < 7) {
        TreeBody->SelectPage(kUnitPageGroup, k);
    } else {
        TreeBody->SelectPage(kUnitPageGroup, 7);
        Panels[kFxOutPage]->SelectPage(kFxOutPageGroup, k - 7);
    }
    TreeBody->BackgroundDirty = true;
    return true;
}

// Marks coalesces repeats. Changes made during a program change are dropped here, and again at
// delivery.
void TEditorLayout::ParamChanged(int Index) {
    if (Destroying || Plugin.ProgramChangeInProgress())
        return;
    Marks.Mark(Index);
}

void TEditorLayout::RefreshAll() {
    if (!Destroying)
        Marks.MarkAll();
}

// Take calls back once for each marked index, requesting a repaint of that index's control, except
// during a program change. When Take reports the whole tree, pending body work is cleared, and an
// attached body repaints in full.
void TEditorLayout::DeliverNotices() {
    if (Destroying)
        return;
    const bool all = Marks.Take([this](int Index) {
        TSPThemeGUIControl* control = ControlOf(Index);
        if (control && !Plugin.ProgramChangeInProgress())
            control->RequestRepaint(false);
    });
    if (all) {
        TSPThemeGUIBody& body = *TreeBody;
        body.ClearPending();
        if (body.Attached)
            body.RequestRepaint(true);
    }
}

// The theme changes under the GUI lock, and the refresh is marked only after the lock's scope
// closes.
void TEditorLayout::ApplyTheme(int N) {
    {
        std::lock_guard lock(GuiLock());
        ThemeNumber = N;
        TreeBody->SetTheme(N);
        TreeBody->BackgroundDirty = true;
    }
    RefreshAll();
}

// Answers true for any valid zoom, even one already in use; only a real change marks the
// background dirty.
bool TEditorLayout::SetZoom(int Percent) {
    if (!IsEditorZoom(Percent))
        return false;
    std::lock_guard lock(GuiLock());
    if (TreeBody->Zoom != Percent) {
        TreeBody->Zoom = Percent;
        TreeBody->BackgroundDirty = true;
    }
    return true;
}

int TEditorLayout::Zoom() const {
    return TreeBody->Zoom;
}

// For one rebuild, the body counts as attached with a dirty background, then its attached flag is
// restored. The same image is painted whether or not a window is open.
const TImage& TEditorLayout::PaintAll() {
    TSPThemeGUIBody& body = *TreeBody;
    const bool attached = body.Attached;
    body.Attached = true;
    body.BackgroundDirty = true;
    body.Rebuild();
    body.Attached = attached;
    return body.Composite;
}

// A choice out of range does nothing. Item N sets the time unit to ticks and both lengths to 30 N
// ticks, so N 6 gives 180 ticks, a beat and a half.
void TEditorLayout::ChooseBeat(int N) {
    if (N < 1 || N > kBeatItems)
        return;
    const std::map<std::string, int, std::less<>> indexOf = ParamIndexByName(Plugin);
    const auto set = [&](std::string_view Name, double Value) {
        if (const auto found = indexOf.find(Name); found != indexOf.end())
            Plugin.SetParamReal(found->second, Value);
    };
    set(kDelayTimeUnitParam, kTimeUnitTicks);
    for (const std::string_view name : kDelayLengthParams)
        set(name, double(N * kTicksPerSixteenth));
}

} // namespace brindle
