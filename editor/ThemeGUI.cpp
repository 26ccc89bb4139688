/*
 * Implements the editor's tree of on-screen controls. A body is the root; it owns panels, and
 * panels own controls, with each control reaching the body through Root. Painting runs in two
 * passes: StaticPass paints panel backgrounds and the children on layers 0 and 1 into Background,
 * then DynamicPass paints the layer-2 controllers into Composite, which starts as a copy of
 * Background. Repaints and hint hiding are posted through TPostBack and only run when the body's
 * Idle delivers them. Mouse input reaches the captured control first, otherwise the panels walk
 * their children; controllers turn drags, clicks, wheel notches and menu choices into values. All
 * instances in the process share GuiLock, CapturedControl, FineCounter and HintClaimed.
 */
#include "editor/ThemeGUI.h"

#include "editor/ThemePaint.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace brindle {
namespace {

// Counted over non-blank items, so the 28th shown choice starts the second column and the 55th the
// third.
constexpr int kChoiceMenuColumn = 27; // items per menu column

// Under the default rounding mode std::nearbyint rounds halves to the even neighbour, so 2.5 gives
// 2 and 3.5 gives 4; the result is narrowed to float.
float RoundToEven(double X) {
    return float(std::nearbyint(X));
}

// True for an empty string or one made only of spaces; any other character, a tab included, counts
// as text.
bool BlankText(const std::string& Text) {
    return Text.find_first_not_of(' ') == std::string::npos;
}

} // namespace

// Recursive because painting nests: Repaint holds it and calls Rebuild, which takes it again and
// then runs the passes, which take it once more.
std::recursive_mutex& GuiLock() {
    static std::recursive_mutex lock;
    return lock;
}

// ---- Hints ----

void THintWindow::SetText(const std::string& Text, std::int64_t NowMs) {
    // Restarts the show delay; Update shows the text once it has stayed unchanged for
    // kShowDelayMs.
    HintText = Text;
    TextSinceMs = NowMs;
}

// Two states: hidden text becomes shown after the show delay, and shown text is hidden again after
// kHideDelayMs.
void THintWindow::Update(std::int64_t NowMs) {
    if (!Shown && !HintText.empty() && NowMs - TextSinceMs >= kShowDelayMs) {
        Shown = true;
        ShownSinceMs = NowMs;
    } else if (Shown && NowMs - ShownSinceMs >= kHideDelayMs) {
        Shown = false;
        // Moving the start time ahead makes NowMs - TextSinceMs negative, so the show test cannot
        // pass again until SetText resets TextSinceMs.
        TextSinceMs = NowMs + kHideDelayMs * 1000; // stays hidden until the text changes
    }
}

// ---- TSPThemeGUIControl ----

TSPThemeGUIControl* TSPThemeGUIControl::CapturedControl = nullptr;
// Process-wide counter that spaces out fine-mode drag steps; a release resets it.
std::int32_t TSPThemeGUIControl::FineCounter = 0;
// Cleared by the body at every mouse move; set by the first controller that hovers, so only one
// controller per move sets the hint.
bool TSPThemeGUIControl::HintClaimed = false;

// AddChild already sets Parent and Root; with no panel the control has neither, and Root stays
// null.
TSPThemeGUIControl::TSPThemeGUIControl(TSPThemeGUIPanel* ParentPanel) {
    if (ParentPanel)
        ParentPanel->AddChild(this);
    Root = Parent ? Parent->Root : nullptr;
}

// Pending post-back records are purged, so no repaint or hide message reaches a destroyed control;
// capture and the parent's list also drop it.
TSPThemeGUIControl::~TSPThemeGUIControl() {
    TPostBack::Purge(this);
    if (CapturedControl == this)
        CapturedControl = nullptr;
    if (Parent)
        Parent->RemoveChild(this);
}

// The control keeps no value of its own; without a GetValue callback it reads as 0.
float TSPThemeGUIControl::Value() {
    return GetValue ? GetValue(*this) : 0.0f;
}

// Nothing is stored here: the new value appears only if the host's GetValue returns it later, and
// OnValueChange fires only while UserChange is set.
void TSPThemeGUIControl::SetValue(float V) {
    if (V == Value())
        return;
    if (UserChange && OnValueChange)
        OnValueChange(*this, V);
    RequestRepaint(false);
}

// For example Min 0, Max 2 and a value of 1 give 50; equal limits give 0 and avoid a division by
// zero.
float TSPThemeGUIControl::Percent() {
    if (Max == Min)
        return 0.0f;
    return (Value() - Min) * 100.0f / (Max - Min);
}

// The callback fills an empty string and takes over from Caption completely.
std::string TSPThemeGUIControl::CaptionText() {
    if (!GetCaption)
        return Caption;
    std::string text;
    GetCaption(*this, text);
    return text;
}

// Only one repaint record per control can be pending; further requests are dropped until
// HandlePostBack or ClearPending sets RepaintAllowed again, so a full request made while a partial
// one waits is also dropped.
void TSPThemeGUIControl::RequestRepaint(bool Full) {
    if (!RepaintAllowed)
        return;
    TPostBack::Post(this, &TSPThemeGUIControl::HandlePostBack, kMessageRepaint, Full ? 1.0f : 0.0f);
    RepaintAllowed = false;
}

// The record's value carries the kind of repaint: 1 means full, 0 partial. RepaintAllowed is set
// again before painting, so the paint itself may request another repaint.
void TSPThemeGUIControl::HandlePostBack(void* Object, const TPostBackRecord& Record) {
    auto* control = static_cast<TSPThemeGUIControl*>(Object);
    if (Record.Message == kMessageRepaint) {
        control->RepaintAllowed = true;
        control->Repaint(Record.Value != 0.0f);
    } else if (Record.Message == kMessageHideHint) {
        if (control->Root && control->Root->HintTarget)
            control->Root->HintTarget->Hide();
    }
}

TGUIWindow* TSPThemeGUIControl::Window() const {
    return Root && Root->GetWindow ? Root->GetWindow() : nullptr;
}

// A full repaint only marks the body's background dirty and leaves the drawing to the host's
// OnRepaint. A partial one redraws this control alone, over a copy of the background under its
// last painted area, and needs an earlier paint to know that area.
void TSPThemeGUIControl::Repaint(bool Full) {
    if (!Root)
        return;
    if (Full) {
        Root->BackgroundDirty = true;
        if (Root->OnRepaint)
            Root->OnRepaint();
        return;
    }
    TGUIWindow* window = Window();
    if (!IsVisible() || !window || PaintedRect.IsNone())
        return;
    std::lock_guard lock(GuiLock());
    if (Root->BackgroundDirty)
        Root->Rebuild();
    // Kept because Paint overwrites PaintedRect. A value text that got shorter still has its old
    // area restored and shown.
    const TRect before = PaintedRect;
    TSurface surface(Root->Composite, Root->Zoom);
    surface.CopyFrom(Root->Background, before);
    Paint(surface);
    // The area the control covered, and more when its captions grew.
    TRect shown = before;
    shown.Grow(PaintedRect);
    window->ShowImage(Root->Composite, shown);
}

// A theme number outside the built-in list, or a style index that StyleAt cannot place, leaves
// ThemeControl null, and the control then paints a placeholder.
void TSPThemeGUIControl::LookUpThemeControl() {
    const TSPTheme* theme = Themes().At(ThemeIndex);
    ThemeControl = theme ? StyleAt(theme->List(ThemeListKind()), StyleIndex) : nullptr;
}

// Uses the parent's absolute position as it stands, so parents must be resolved before their
// children; the sum is narrowed to 16 bits.
void TSPThemeGUIControl::Resolve() {
    AbsLeft = std::int16_t(Parent ? Parent->AbsLeft + Left : Left);
    AbsTop = std::int16_t(Parent ? Parent->AbsTop + Top : Top);
    LookUpThemeControl();
}

void TSPThemeGUIControl::SetTheme(int N) {
    ThemeIndex = std::int16_t(N);
    Resolve();
}

// R is the rectangle after the painter adjusted it, so the stored size follows what was painted
// rather than what was asked for.
void TSPThemeGUIControl::StorePaint(const TRect& R, const TPaintResult& Result) {
    Width = std::int16_t(R.Width());
    Height = std::int16_t(R.Height());
    HitRect = Result.Hit;
    PaintedRect = Result.Painted;
}

void TSPThemeGUIControl::Paint(TSurface& Surface) {
    PaintPlaceholder(Surface, Rect());
    PaintedRect = Rect();
}

bool TSPThemeGUIControl::IsVisible() const {
    return !Parent || Parent->IsVisible();
}

void TSPThemeGUIControl::Click(TMouseButton /*Button*/) {}

// The process-wide capture sends every later move and release to this control, and panels refuse
// all other presses until it clears.
void TSPThemeGUIControl::Capture(bool& Handled) {
    CapturedControl = this;
    Pressed = true;
    Moved = false;
    Handled = true;
}

void TSPThemeGUIControl::MouseDown(TMouseButton /*Button*/, bool /*Shift*/, int /*X*/, int /*Y*/,
                                   bool& Handled) {
    Capture(Handled);
}

void TSPThemeGUIControl::MouseMove(bool /*Shift*/, int /*X*/, int /*Y*/, bool& /*Handled*/) {
    if (Pressed)
        Moved = true;
}

void TSPThemeGUIControl::MouseUp(TMouseButton Button, bool /*Shift*/, int /*X*/, int /*Y*/,
                                 bool& Handled) {
    Handled = true;
    // Click runs on every release that reaches here; the pointer's position at release is not
    // checked.
    Click(Button);
    Pressed = false;
    Moved = false;
    if (CapturedControl == this)
        CapturedControl = nullptr;
}

// ---- TSPThemeGUIPanel ----

TSPThemeGUIPanel::TSPThemeGUIPanel(TSPThemeGUIPanel* ParentPanel, std::string PanelCaption)
    : TSPThemeGUIControl(ParentPanel) {
    // Panels show their caption box by default. The body turns it off, and StaticPass never draws
    // one for a panel without a parent.
    Caption = std::move(PanelCaption);
    ShowCaption = true;
    // Below every paint layer and hit test for plain children; panels are reached only by the
    // recursive passes.
    Layer = -1;
    StyleIndex = 1;
}

TSPThemeGUIPanel::~TSPThemeGUIPanel() {
    // The panel owns its children and deletes them last first. Parent is cleared before each
    // delete, so the child's destructor does not call RemoveChild on the list being drained.
    while (!Children.empty()) {
        TSPThemeGUIControl* child = Children.back();
        Children.pop_back();
        child->Parent = nullptr;
        delete child;
    }
}

// A child already in another panel is moved, not shared.
void TSPThemeGUIPanel::AddChild(TSPThemeGUIControl* Child) {
    if (Child->Parent)
        Child->Parent->RemoveChild(Child);
    Child->Parent = this;
    // Root is copied once at add time; a later change of this panel's Root does not reach children
    // added earlier.
    Child->Root = Root;
    Children.push_back(Child);
}

void TSPThemeGUIPanel::RemoveChild(TSPThemeGUIControl* Child) {
    // Removes every occurrence but does not delete the child; the caller owns it from then on.
    std::erase(Children, Child);
    Child->Parent = nullptr;
}

void TSPThemeGUIPanel::Resolve() {
    LookUpThemeControl(); // panels are placed by absolute coordinates only
}

// A panel is hidden when any ancestor is hidden, when it belongs to a page group whose current
// page is not its own, or when it has no root or the root is not attached.
bool TSPThemeGUIPanel::IsVisible() const {
    if (Parent && !Parent->IsVisible())
        return false;
    if (PageGroup != 0 && Page != CurrentPage)
        return false;
    return Root && Root->Attached;
}

// Changes only the direct children in Group and does not recurse, which is why notebook buttons
// also call it on an ancestor.
void TSPThemeGUIPanel::SelectPage(int Group, int PageNumber) {
    for (TSPThemeGUIControl* child : Children)
        if (child->PageGroup == Group)
            child->CurrentPage = std::int16_t(PageNumber);
}

void TSPThemeGUIPanel::ClearPending() {
    RepaintAllowed = true;
    for (TSPThemeGUIControl* child : Children)
        child->ClearPending();
}

void TSPThemeGUIPanel::SetTheme(int N) {
    ThemeIndex = std::int16_t(N);
    Resolve();
    for (TSPThemeGUIControl* child : Children)
        child->SetTheme(N);
}

void TSPThemeGUIPanel::SetStyleTree(int N) {
    SetStyleIndex(N);
    for (TSPThemeGUIControl* child : Children)
        if (child->IsPanel())
            static_cast<TSPThemeGUIPanel*>(child)->SetStyleTree(N);
}

// While any control holds capture, every press is swallowed. Child panels always get the press and
// filter it themselves; plain children need a layer above 0 and the point inside them. The first
// child in insertion order that handles the press wins.
void TSPThemeGUIPanel::MouseDown(TMouseButton Button, bool Shift, int X, int Y, bool& Handled) {
    if (CapturedControl) {
        Handled = true; // one press at a time
        return;
    }
    for (TSPThemeGUIControl* child : Children) {
        if (!child->IsVisible())
            continue;
        if (child->IsPanel())
            child->MouseDown(Button, Shift, X, Y, Handled);
        else if (child->Layer > 0 && child->Rect().Contains(X, Y))
            child->MouseDown(Button, Shift, X, Y, Handled);
        if (Handled)
            return;
    }
}

// Only controllers react to hovering; other plain children never receive moves from a panel.
// Because HintClaimed is shared, the first controller found anywhere in the tree keeps the hint
// for this move.
void TSPThemeGUIPanel::MouseMove(bool Shift, int X, int Y, bool& Handled) {
    for (TSPThemeGUIControl* child : Children) {
        if (!child->IsVisible())
            continue;
        if (child->IsPanel()) {
            child->MouseMove(Shift, X, Y, Handled);
        } else if (child->Layer > 0 && child->IsController() && child->Rect().Contains(X, Y) &&
                   !HintClaimed) {
            // The controller under the pointer claims the move and sets the hint.
            HintClaimed = true;
            Handled = true;
            if (TGUIWindow* window = Window())
                window->ResetPointerShape();
            std::string hint;
            if (child->GetHint)
                child->GetHint(*child, hint);
            if (Root)
                Root->SetHintText(hint);
        }
        if (Handled)
            return;
    }
}

// Depth-first in insertion order, the same order the hover test uses, so wheel and double-click
// reach the controller whose hint is showing.
TSPThemeGUIControl* TSPThemeGUIPanel::ControllerAt(int X, int Y) {
    for (TSPThemeGUIControl* child : Children) {
        if (!child->IsVisible())
            continue;
        if (child->IsPanel()) {
            if (TSPThemeGUIControl* found =
                    static_cast<TSPThemeGUIPanel*>(child)->ControllerAt(X, Y))
                return found;
        } else if (child->Layer > 0 && child->IsController() && child->Rect().Contains(X, Y)) {
            return child;
        }
    }
    return nullptr;
}

void TSPThemeGUIPanel::MouseUp(TMouseButton /*Button*/, bool /*Shift*/, int /*X*/, int /*Y*/,
                               bool& Handled) {
    Handled = true;
}

void TSPThemeGUIPanel::StaticPass(TSurface& Surface, const std::optional<TRect>& Region) {
    // Region is passed down unchanged, so a nested panel outside it is skipped as well.
    if (!IsVisible() || (Region && !Rect().Intersects(*Region)))
        return;
    {
        std::lock_guard lock(GuiLock());
        TRect r = Rect();
        if (!ThemeControl) {
            PaintPlaceholder(Surface, r);
        } else {
            // The body has no parent, so it always gets its full background and never a caption
            // box.
            if (Parent && FrameOnly)
                PaintFrameOnly(*ThemeControl, Surface, r);
            else
                ThemeControl->PaintBackground(Surface, r);
            if (Parent && ShowCaption)
                PaintCaptionBox(*ThemeControl, Surface, r, CaptionText());
        }
        // Taken after PaintBackground, which may have grown r by the caption text.
        PaintedRect = r;
        // Two rounds put every layer-0 child below every layer-1 child, whatever order they were
        // added in; layer 2 waits for DynamicPass.
        for (int layer : {0, 1})
            for (TSPThemeGUIControl* child : Children)
                if (!child->IsPanel() && child->Layer == layer && child->IsVisible())
                    child->Paint(Surface);
    }
    // Nested panels are painted after this panel's own children, so they lie on top of them. The
    // lock is released first and each nested pass takes it again.
    for (TSPThemeGUIControl* child : Children)
        if (child->IsPanel())
            static_cast<TSPThemeGUIPanel*>(child)->StaticPass(Surface, Region);
}

void TSPThemeGUIPanel::DynamicPass(TSurface& Surface) {
    // ClipRect is set only during a region rebuild, so at other times every visible panel takes
    // part.
    if (!IsVisible() || (Root && Root->ClipRect && !Rect().Intersects(*Root->ClipRect)))
        return;
    // Held across the recursion; the mutex is recursive, so nested passes can take it again.
    std::lock_guard lock(GuiLock());
    for (TSPThemeGUIControl* child : Children)
        if (child->IsPanel())
            static_cast<TSPThemeGUIPanel*>(child)->DynamicPass(Surface);
    for (TSPThemeGUIControl* child : Children)
        if (!child->IsPanel() && child->Layer == 2 && child->IsVisible())
            child->Paint(Surface);
}

// ---- TSPThemeGUIBody ----

TSPThemeGUIBody::TSPThemeGUIBody() : TSPThemeGUIPanel(nullptr) {
    // Root must point at the body before children are added, because AddChild copies Root from
    // their panel.
    Root = this;
    StyleIndex = 3;
    ShowCaption = false;
}

TSPThemeGUIBody::~TSPThemeGUIBody() {
    // Children go first (they purge their own records); the body's records go with it.
    while (!Children.empty()) {
        TSPThemeGUIControl* child = Children.back();
        Children.pop_back();
        child->Parent = nullptr;
        delete child;
    }
}

// Does nothing unless BackgroundDirty is set. The flag is cleared before painting, so a repaint
// requested during the passes marks it dirty again.
void TSPThemeGUIBody::Rebuild(const std::optional<TRect>& Region) {
    if (!BackgroundDirty)
        return;
    BackgroundDirty = false;
    std::lock_guard lock(GuiLock());
    const int width = Zoomed(Width, Zoom), height = Zoomed(Height, Zoom);
    // Both images are replaced together whenever the zoomed size changes, so Composite always
    // matches Background in size.
    if (Background.Width() != width || Background.Height() != height || Background.Empty()) {
        Background = TImage(width, height);
        Composite = TImage(width, height);
    }
    TSurface background(Background, Zoom);
    TSurface composite(Composite, Zoom);
    // With a region, only that part of Background is repainted and copied into Composite, and
    // outside it both images keep their earlier contents.
    if (Region) {
        background.PushClip(*Region);
        StaticPass(background, Region);
        background.PopClip();
        composite.CopyFrom(Background, *Region);
        // Lets DynamicPass skip whole panels outside the region; it is reset afterwards so later
        // passes are not clipped.
        ClipRect = Region;
        composite.PushClip(*Region);
        DynamicPass(composite);
        composite.PopClip();
        ClipRect.reset();
    } else {
        StaticPass(background, std::nullopt);
        composite.CopyFrom(Background, Rect());
        DynamicPass(composite);
    }
}

// Forces the rebuild even when nothing was dirty, then lets the host show the result.
void TSPThemeGUIBody::RebuildRegion(const TRect& Region) {
    BackgroundDirty = true;
    Rebuild(Region);
    if (OnRepaint)
        OnRepaint();
}

// Rebuild runs only when the background is dirty; the whole composite is then shown.
void TSPThemeGUIBody::PaintWindow() {
    TGUIWindow* window = GetWindow ? GetWindow() : nullptr;
    std::lock_guard lock(GuiLock());
    Rebuild();
    if (window)
        window->ShowImage(Composite, {0, 0, Width, Height});
}

// Keys are unique: adding a known key replaces its rectangle. The four numbers are left, top,
// right and bottom.
void TSPThemeGUIBody::AddNamedRegion(std::int32_t Key, int L, int T, int R, int B) {
    for (TNamedRegion& named : NamedRegions)
        if (named.Key == Key) {
            named.Region = {L, T, R, B};
            return;
        }
    NamedRegions.push_back({Key, {L, T, R, B}});
}

TRect TSPThemeGUIBody::RegionOf(std::int32_t Key) const {
    for (const TNamedRegion& named : NamedRegions)
        if (named.Key == Key)
            return named.Region;
    return TRect::None();
}

// The same text is ignored, so moving within one controller does not restart the show delay.
void TSPThemeGUIBody::SetHintText(const std::string& Text) {
    if (!HintTarget || Text == HintTarget->Text())
        return;
    // Timed with the NowMs of the last Idle, not the real clock.
    HintTarget->SetText(Text, NowMs);
    // Delivered at the next Idle, so any hint already on screen is hidden first and the new text
    // appears only after its own delay.
    TPostBack::Post(static_cast<TSPThemeGUIControl*>(this), &TSPThemeGUIControl::HandlePostBack,
                    kMessageHideHint);
}

// NowMs is set first so OnIdle hint changes get the current time; posted repaints and hides run
// before the hint timer is checked.
void TSPThemeGUIBody::Idle(std::int64_t Now) {
    NowMs = Now;
    if (OnIdle)
        OnIdle();
    TPostBack::Deliver();
    if (HintTarget)
        HintTarget->Update(Now);
}

bool TSPThemeGUIBody::Wheel(int X, int Y, int Notches, bool Fine) {
    if (CapturedControl || Notches == 0)
        return false;
    TSPThemeGUIControl* control = ControllerAt(X, Y);
    if (!control)
        return false;
    static_cast<TSPThemeGUIController*>(control)->Wheel(Notches, Fine);
    return true;
}

bool TSPThemeGUIBody::DoubleClick(int X, int Y) {
    if (CapturedControl)
        return false;
    TSPThemeGUIControl* control = ControllerAt(X, Y);
    return control && static_cast<TSPThemeGUIController*>(control)->ResetToDefault();
}

void TSPThemeGUIBody::MouseMove(bool Shift, int X, int Y, bool& Handled) {
    // Captured moves never set HintClaimed, so the check below clears the hint during a drag.
    HintClaimed = false;
    if (CapturedControl) {
        CapturedControl->MouseMove(Shift, X, Y, Handled);
        Handled = true;
    } else {
        TSPThemeGUIPanel::MouseMove(Shift, X, Y, Handled);
    }
    if (!HintClaimed)
        SetHintText({}); // hints disappear during a drag and outside the controllers
}

void TSPThemeGUIBody::MouseUp(TMouseButton Button, bool Shift, int X, int Y, bool& Handled) {
    // Any capture is released by the captured control's own MouseUp.
    if (CapturedControl)
        CapturedControl->MouseUp(Button, Shift, X, Y, Handled);
    Handled = true;
    // Learn mode ends on every release, whether or not a control took the press.
    LearnArmed = false;
    LearnActive = false;
}

// ---- TSPThemeGUIController ----

void TSPThemeGUIController::BeginGesture() {
    // Any unfinished gesture is dropped, so each call starts again at depth one with UserChange
    // cleared instead of nesting.
    if (GestureDepth != 0)
        GestureDepth = 0;
    if (GestureDepth++ == 0)
        UserChange = false;
}

void TSPThemeGUIController::EndGesture() {
    // Extra ends stop at zero. UserChange is left set once a gesture ends, so a SetValue outside
    // any gesture notifies the host.
    if (--GestureDepth <= 0) {
        GestureDepth = 0;
        UserChange = true;
    }
}

void TSPThemeGUIController::MouseDown(TMouseButton /*Button*/, bool /*Shift*/, int X, int Y,
                                      bool& Handled) {
    Capture(Handled);
    // -1 marks a press that starts no drag; MouseMove and MouseUp then skip drag handling and
    // pointer restoring.
    PressScreenX = PressScreenY = -1;
    if (Root && Root->LearnArmed) {
        Root->LearnActive = true;
        LearnClick();
        Root->LearnArmed = Root->LearnActive = false;
        CapturedControl = nullptr;
        Pressed = false;
        return;
    }
    // With ClickMenu a press opens the choice menu instead of starting a drag, and capture is let
    // go at once.
    if (ClickMenu) {
        OpenChoiceMenu();
        CapturedControl = nullptr;
        Pressed = false;
        return;
    }
    BeginGesture();
    PressX = std::int16_t(X);
    PressY = std::int16_t(Y);
    int originX = 0, originY = 0;
    if (TGUIWindow* window = Window())
        window->ScreenOrigin(originX, originY);
    PressScreenX = originX + X;
    PressScreenY = originY + Y;
    LastY = std::int16_t(PressScreenY);
}

float TSPThemeGUIController::DragValue(int ScreenY, bool Shift) {
    // Each move sends the pointer back to the press point, so the distance is the travel since the
    // last event.
    const int y0 = std::int16_t(PressScreenY);
    const double c = Value(), range = double(Max) - double(Min), s = Step;
    double v = c;
    // Upward travel raises the value. range/255 per pixel means 255 pixels cover the range; the
    // sum is rounded to a step and one more step is added. Example: Min 0, Max 1, Step 0.01, value
    // 0.5, 2 pixels up gives round(50.78) = 51, so 0.51 + 0.01 = 0.52; 2 pixels down gives 0.49 -
    // 0.01 = 0.48. Any movement therefore changes the value by at least one step.
    if (s > 0 && ScreenY < y0) {
        const int n = y0 - ScreenY;
        v = RoundToEven((c + (range / s / 255.0) * n * s) / s) * s + s;
    } else if (s > 0 && ScreenY > y0) {
        const int n = ScreenY - y0;
        v = RoundToEven((c - (range / s / 255.0) * n * s) / s) * s - s;
    }
    v = std::clamp(v, double(Min), double(Max));
    if (Shift) {
        // Fine mode: four events of five move one step, the fifth none.
        if (FineCounter < 4)
            v = ScreenY < y0 ? c + s : ScreenY > y0 ? c - s : c;
        else
            v = c;
        v = std::clamp(v, double(Min), double(Max));
        // The counter runs 0 to 4 and repeats: counts 0 to 3 move one step toward the drag, count
        // 4 keeps the value. It is shared by all controllers and reset on release.
        if (++FineCounter > 4)
            FineCounter = 0;
    }
    return float(v);
}

void TSPThemeGUIController::MouseMove(bool Shift, int /*X*/, int Y, bool& Handled) {
    // Ignored unless a press started a drag.
    if (!Pressed || PressScreenY < 0)
        return;
    Handled = true;
    Moved = true;
    TGUIWindow* window = Window();
    // Set only by fader resolution; the pointer stays hidden until release, when it is put back at
    // the press point.
    if (HideCursor && window)
        window->ShowPointer(false);
    int originX = 0, originY = 0;
    if (window)
        window->ScreenOrigin(originX, originY);
    const float v = DragValue(originY + Y, Shift);
    // Set only for this call, so the host is told about drag changes but not about SetValue calls
    // made elsewhere during the gesture.
    UserChange = true;
    SetValue(v);
    UserChange = false;
    // Back to the press point: the next event measures its travel from there again.
    if (window)
        window->SetPointerPos(PressScreenX, PressScreenY);
    LastY = std::int16_t(PressScreenY);
}

void TSPThemeGUIController::MouseUp(TMouseButton Button, bool /*Shift*/, int /*X*/, int /*Y*/,
                                    bool& Handled) {
    if (CapturedControl == this)
        CapturedControl = nullptr;
    Handled = true;
    if (Pressed) {
        FineCounter = 0;
        // A toggle flips at 0.5: 0.4 becomes 1 and 0.7 becomes 0.
        if (TogglesOnRelease()) {
            UserChange = true;
            SetValue(Value() < 0.5f ? 1.0f : 0.0f);
        } else if (!Moved) {
            const float step = Button == TMouseButton::Left ? Step : -Step;
            UserChange = true;
            SetValue(std::clamp(Value() + step, Min, Max));
        }
        EndGesture();
    }
    if (TGUIWindow* window = Window()) {
        window->ResetPointerShape();
        // Only after a drag began, because only then was the pointer moved or hidden.
        if (HideCursor && PressScreenY >= 0) {
            window->SetPointerPos(PressScreenX, PressScreenY);
            window->ShowPointer(true);
        }
    }
    Pressed = false;
    Moved = false;
}

// Gives 0 when the step or the range is not positive, so the wheel then does nothing.
float TSPThemeGUIController::WheelStep(bool Fine) const {
    const double range = double(Max) - double(Min);
    if (Step <= 0.0f || range <= 0.0)
        return 0.0f;
    const double steps = range / Step;
    // Fine mode, or a range of no more than kWheelNotches steps, moves one step per notch.
    if (Fine || steps <= kWheelNotches)
        return Step;
    // Otherwise a whole number of steps close to steps / kWheelNotches, never below one, so about
    // kWheelNotches notches cover the whole range.
    return float(std::max(1.0, std::nearbyint(steps / kWheelNotches)) * Step);
}

// The result is clamped and applied as a one-off gesture through ChooseValue.
void TSPThemeGUIController::Wheel(int Notches, bool Fine) {
    // Away from the user (a negative count) turns the value up, as a drag upwards does.
    ChooseValue(std::clamp(Value() - float(Notches) * WheelStep(Fine), Min, Max));
}

// False without a GetDefault callback, so the double-click is not handled; the default is clamped
// to the limits.
bool TSPThemeGUIController::ResetToDefault() {
    if (!GetDefault)
        return false;
    ChooseValue(std::clamp(GetDefault(*this), Min, Max));
    return true;
}

// Drops any capture and wraps a single SetValue in a gesture with UserChange set, so the host
// hears about it exactly once.
void TSPThemeGUIController::ChooseValue(float V) {
    CapturedControl = nullptr;
    BeginGesture();
    UserChange = true;
    SetValue(V);
    EndGesture();
}

// Choice i maps to the normalised value i / (n - 1): with 5 choices, index 4 gives 1.0 and index 2
// gives 0.5. With one or no choices every value is 0.
void TSPThemeGUIController::OpenChoiceMenu() {
    if (!Root)
        return;
    std::vector<std::string> choices;
    if (GetChoices)
        GetChoices(*this, choices);
    const int n = int(choices.size());
    const float last = float(n - 1);
    const auto valueOf = [last](int Index) { return last > 0 ? float(Index) / last : 0.0f; };
    int screenX = AbsLeft, screenY = AbsTop;
    if (TGUIWindow* window = Window()) {
        int originX = 0, originY = 0;
        window->ScreenOrigin(originX, originY);
        screenX += originX, screenY += originY;
    }
    // The current choice is found the other way round: a value of 0.5 with 5 choices gives
    // round(2.0) = 2.
    const int current = int(RoundToEven(double(Value()) * (n - 1)));
    if (QuickList) {
        TListPicker& picker = Root->ListPicker;
        picker.Entries.clear();
        picker.Tags.clear();
        picker.Selected = 0;
        for (int i = 0; i < n; ++i) {
            // Blank choices are not shown, but they keep their place in the numbering, so the
            // others still map to their own values.
            if (BlankText(choices[std::size_t(i)]))
                continue;
            // Selected counts shown entries, not choice numbers, so it stays correct when blank
            // choices were skipped.
            if (i == current)
                picker.Selected = int(picker.Tags.size());
            picker.Entries.push_back(choices[std::size_t(i)]);
            picker.Tags.push_back(i);
        }
        picker.OnConfirm = [this, valueOf](int Index) { ChooseValue(valueOf(Index)); };
        TGUIWindow* window = Window();
        picker.Show(screenX, screenY,
                    window ? window->ScreenRect() : TRect{0, 0, 1 << 15, 1 << 15});
        return;
    }
    TPopupMenu& menu = Root->PopupMenu;
    menu.Recreate();
    // Holds the last choice number.
    menu.Tag = n - 1;
    int inColumn = 0;
    for (int i = 0; i < n; ++i) {
        if (BlankText(choices[std::size_t(i)]))
            continue;
        TMenuItem& item = menu.Root.Add(choices[std::size_t(i)], i);
        // Starts a new column after 27 shown items.
        if (inColumn == kChoiceMenuColumn) {
            item.NewColumn = true;
            inColumn = 0;
        }
        ++inColumn;
        item.Checked = i == current;
        item.Action = [this, valueOf](TMenuItem& Chosen) { ChooseValue(valueOf(Chosen.Tag)); };
    }
    menu.Popup(screenX, screenY);
}

// ---- Faders, switches, meters ----

TSPThemeGUIFader::TSPThemeGUIFader(TSPThemeGUIPanel* ParentPanel)
    : TSPThemeGUIController(ParentPanel) {
    // Layer 2: faders are painted by DynamicPass on top of the static background.
    Layer = 2;
    StyleIndex = 1;
    ShowCaption = ShowValue = true;
}

// A value-box look overrides the slider and knob choice; a non-slider fader takes its style from
// the knob list.
TThemeList TSPThemeGUIFader::ThemeListKind() const {
    if (ValueBoxLook)
        return TThemeList::ValueEdits;
    if (!Slider)
        return TThemeList::Knobs;
    return Horizontal ? TThemeList::HorzSliders : TThemeList::VertSliders;
}

// Each resolve makes faders hide the pointer while dragging.
void TSPThemeGUIFader::Resolve() {
    TSPThemeGUIControl::Resolve();
    HideCursor = true;
}

void TSPThemeGUIFader::Paint(TSurface& Surface) {
    if (!ThemeControl) {
        TSPThemeGUIControl::Paint(Surface);
        return;
    }
    const float value = Value();
    std::string valueText;
    if (ShowValue) {
        if (GetValueText) {
            GetValueText(*this, valueText, value);
        } else {
            // Without a text callback the value shows with two decimals, so 0.5 reads "0.50".
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "%.2f", double(value));
            valueText = buffer;
        }
    }
    const std::string caption = ShowCaption ? CaptionText() : std::string();
    TRect r = Rect();
    TPaintResult result;
    const TAlignment align{CaptionHAlign, CaptionVAlign};
    if (ValueBoxLook) {
        result = PaintButton(*ThemeControl, Surface, r, Pressed, caption, valueText, align);
    } else {
        // Normalised for the painter: Min -1, Max 1 and value 0 give 0.5; equal limits give 0 and
        // avoid a division by zero.
        const double v = Max == Min ? 0.0 : (double(value) - Min) / (double(Max) - Min);
        result = PaintFader(static_cast<const TSPThemeFader&>(*ThemeControl), Surface, r, v,
                            valueText, caption, align);
    }
    StorePaint(r, result);
}

TSPThemeGUISwitch::TSPThemeGUISwitch(TSPThemeGUIPanel* ParentPanel)
    : TSPThemeGUIController(ParentPanel) {
    Layer = 2;
    // Switches start with range 0 to 2, step 1 and style 0 of their list.
    StyleIndex = 0;
    Slider = Horizontal = true;
    Min = 0.0f;
    Max = 2.0f;
    Step = 1.0f;
    ShowCaption = true;
}

TThemeList TSPThemeGUISwitch::ThemeListKind() const {
    return ValueBoxLook ? TThemeList::ValueEdits : TThemeList::Switches;
}

void TSPThemeGUISwitch::Resolve() {
    TSPThemeGUIControl::Resolve();
    // Switches leave the pointer visible, and a value-box switch always shows its value text.
    HideCursor = false;
    if (ValueBoxLook)
        ShowValue = true;
}

void TSPThemeGUISwitch::Paint(TSurface& Surface) {
    if (!ThemeControl) {
        TSPThemeGUIControl::Paint(Surface);
        return;
    }
    const float value = Value();
    // At 0.5 and above the switch counts as on, so 0.4 is off and 0.5 is on.
    const bool on = value >= 0.5f;
    const std::string caption = ShowCaption ? CaptionText() : std::string();
    TRect r = Rect();
    TPaintResult result;
    const TAlignment align{CaptionHAlign, CaptionVAlign};
    if (ValueBoxLook) {
        std::string text;
        if (GetValueText)
            GetValueText(*this, text, value);
        else
            text = on ? "On" : "Off";
        result = PaintButton(*ThemeControl, Surface, r, on, caption, ShowValue ? text : "", align);
    } else {
        // The painter receives the inverted state.
        result = PaintSwitch(*ThemeControl, Surface, r, !on, caption, align);
    }
    StorePaint(r, result);
}

TSPThemeGUIVUMeter::TSPThemeGUIVUMeter(TSPThemeGUIPanel* ParentPanel)
    : TSPThemeGUIControl(ParentPanel) {
    Layer = 2;
    StyleIndex = 1;
    Slider = true;
}

TThemeList TSPThemeGUIVUMeter::ThemeListKind() const {
    // A non-slider meter takes its style from the LED list.
    if (!Slider)
        return TThemeList::Leds;
    return Horizontal ? TThemeList::HorzMeters : TThemeList::VertMeters;
}

// ---- Labels and buttons ----

TSPThemeGUILabel::TSPThemeGUILabel(TSPThemeGUIPanel* ParentPanel)
    : TSPThemeGUIControl(ParentPanel) {
    // Layer 1: labels are painted into the static background; the default size is 210 by 28.
    Layer = 1;
    StyleIndex = 0;
    Width = 210;
    Height = 28;
}

void TSPThemeGUILabel::Paint(TSurface& Surface) {
    if (!ThemeControl) {
        TSPThemeGUIControl::Paint(Surface);
        return;
    }
    TRect r = Rect();
    // PaintBackground may grow r by the caption, and PaintedRect then covers the text too.
    ThemeControl->PaintBackground(Surface, r, CaptionText());
    PaintedRect = r;
}

TSPThemeGUIButton::TSPThemeGUIButton(TSPThemeGUIPanel* ParentPanel)
    : TSPThemeGUIControl(ParentPanel) {
    // Layer 1, so buttons are painted in the static pass and can take presses.
    Layer = 1;
}

void TSPThemeGUIButton::Paint(TSurface& Surface) {
    if (!ThemeControl) {
        TSPThemeGUIControl::Paint(Surface);
        return;
    }
    TRect r = Rect();
    const TPaintResult result =
        PaintButton(*ThemeControl, Surface, r, DownLook(), {}, CaptionText(),
                    TAlignment{CaptionHAlign, CaptionVAlign});
    // Only the painted area comes from the painter; the hit rectangle kept from earlier is stored
    // again.
    StorePaint(r, {HitRect, result.Painted});
}

void TSPThemeGUIButton::Click(TMouseButton Button) {
    if (OnClick)
        OnClick(*this, Button);
}

void TSPThemeGUINoteBookButton::Click(TMouseButton /*Button*/) {
    // Selects the page in the parent first. With LevelsUp at 0 the parent is selected twice, and
    // the climb stops at the top panel.
    TSPThemeGUIPanel* panel = Parent;
    if (!panel)
        return;
    panel->SelectPage(PageGroup, Page);
    for (int level = 0; level < LevelsUp && panel->Parent; ++level)
        panel = panel->Parent;
    panel->SelectPage(PageGroup, Page);
    // Also releases capture at once; MouseUp clears it again when it runs.
    CapturedControl = nullptr;
    if (!Root)
        return;
    // The region named by the page group is rebuilt, or the whole body when no region has that
    // key.
    const TRect region = Root->RegionOf(PageGroup);
    Root->RebuildRegion(region.IsNone() ? Root->Rect() : region);
    // -1 means no extra region; an unknown key rebuilds nothing more.
    if (ExtraRegionKey != -1) {
        const TRect extra = Root->RegionOf(ExtraRegionKey);
        if (!extra.IsNone())
            Root->RebuildRegion(extra);
    }
}

void TSPThemeGUIPopupButton::Click(TMouseButton Button) {
    if (!Root)
        return;
    TPopupMenu& menu = Root->PopupMenu;
    // The shared menu is emptied each time, so items from an earlier popup never carry over.
    menu.Recreate();
    // The fill callback is told whether the left button was used.
    try {
        if (OnFillMenu)
            OnFillMenu(*this, menu.Root, Button == TMouseButton::Left);
    } catch (...) {
        // A menu that failed to fill shows what it has.
    }
    int originX = 0, originY = 0;
    if (TGUIWindow* window = Window())
        window->ScreenOrigin(originX, originY);
    // Opens at the button's top-left corner in screen coordinates, or at its window position when
    // there is no window.
    menu.Popup(originX + AbsLeft, originY + AbsTop);
}

} // namespace brindle
