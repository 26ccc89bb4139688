/*
 * Backs the controllers window: it turns the controller map into grid rows for the current view,
 * the target list of the selected row and the panel and curve state of the selected target.
 * Refresh rebuilds all of that under one Host.ReadMap. Every change goes through Host.EditMap and
 * is followed by a Refresh, so the shown state is always re-read from the map rather than patched.
 * Commands that change the map first ask the user through UserInterface, outside the map calls.
 * EditTarget presets the target dialog from a row, a pending Pick or the view, runs it through
 * RunTargetDialog, adds or rewrites the target, and then shows and selects its row.
 */
#include "editor/ControllersModel.h"

#include "framework/BasePlugin.h"
#include "framework/UserInterface.h"
#include "midimap/ControllerState.h"
#include "midimap/DefaultMaps.h"
#include "midimap/MidiSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace brindle {

namespace {

// The section under which the window position is read and written.
constexpr const char* kPositionSection = "CCMAPPINGSDLG";
constexpr const char* kMapFilter = "CC Maps(*.ccm)|*.ccm";
constexpr const char* kMapExtension = "ccm";
// Names in the parameter panel are cut to this many characters.
constexpr std::size_t kPanelNameLength = 30;

// Confirmation questions; each command returns unchanged when the user declines.
constexpr const char* kAskDefaults = "Reset all controller mappings?";
constexpr const char* kAskClear = "Clear all mappings?";
constexpr const char* kAskAutoMap =
    "Mapping all the parameters will replace any existing mappings and also take up much more "
    "extra memory in files and RAM. Only do this if you sure it is what you want. You can just "
    "reset it afterwards by setting the defaults.\n\nDo you want to continue?";
constexpr const char* kAskDelete = "Delete selected? This will clear all the controller targets...";
constexpr const char* kAskDeleteTarget = "Delete selected target?";
constexpr const char* kAskResetCurve = "Reset curve?";
constexpr const char* kAskOverwrite =
    "Moving mapping to already allocated mapping index, overwrite?";
constexpr const char* kNeedsTarget = "Controller must have at least one target...";
constexpr const char* kNote =
    "When mapping RPN and NRPN, try as much as possible to keep the RPN or NRPN numbers low."
    " The system will have to do a lot of extra work if the controller numbers are scattered "
    "between 0..16384."
    " Try to keep RPN and NRPN numbers in order starting from as low as possible, ie 0."
    " Always try using NRPN before RPN when mapping your own controllers, unless your keyboard "
    "has specific RPN's which the plugin can use."
    " NRPN(Non Registered Parameter Number) is by definition a freely assignable range of "
    "numbers.";
constexpr const char* kWhatIsATarget =
    "A target is something, normally a parameter, that can be assigned to any controller number, "
    "so that when that controller is recieved by the plugin, it sets the parameter value. "
    "You can have multiple targets for a single controller, and each target can have its own "
    "curve. You can also have multiple controllers targets pointing at the same parameter, so "
    "that when you have multiple controller wheels and sliders on your keyboard, you can use many "
    "of them to modulate one parameter differently using curves and the multiple targets.";
constexpr const char* kCurveHelp =
    "When any controller arrives at the plugin, it is scaled to the range 0..1, and this range "
    "is linear(straight). For low controller values you always get something near 0 and for high "
    "controller values you get something near 1. You can use the curve to change this, where the "
    "incoming controller is scaled to the curve. For example, a cutoff parameter might sound best "
    "when the controller number is between 25% to 35% of the controller range, ie "
    "RPN=0..16383.In this case you would want finer control and so would create a curve that "
    "narrows it down to only the range you want. You can map multiple controllers to the same "
    "parameter, but with different curves.\n\nOn the graph, X is the linear scaled value of the "
    "incoming controller, and Y shows what the interpreted scaling will be.";
// Topics passed to Host.OpenHelp.
constexpr const char* kHelpTopic = "PluginControllerMap.htm";
constexpr const char* kControllerHelpTopic = "MIDIControllers.htm";

// Texts of the single sources, in the order the views list them.
struct TSingleSource {
    std::uint8_t Type;
    const char* Caption;
};
// Sources without numbers, always at number 0. The Standard view lists them before the CCs, and
// AllMappings lists them only when mapped.
constexpr TSingleSource kSingleSources[] = {{kSourceChanPressure, "ChanAft"},
                                            {kSourceKeyPressure, "KeyAft"},
                                            {kSourcePitchBend, "PitchWheel"}};
// The "Type" column by target kind.
constexpr const char* kTargetTypeNames[] = {"Parameter", "Internal CC", "Aliased CC", "Input"};

// Strips spaces, tabs, CR and LF from both ends; empty or all-whitespace text gives an empty
// string.
std::string Trimmed(std::string_view Text) {
    const auto first = Text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const auto last = Text.find_last_not_of(" \t\r\n");
    return std::string(Text.substr(first, last - first + 1));
}

// Only these sources have numbered rows; rows of the other sources use number 0.
bool IsListSource(std::uint8_t Type) {
    return Type == kSourceCC || Type == kSourceRPN || Type == kSourceNRPN;
}

// The curve controls showing a target.
TCurveControls ControlsOf(const TParamCtrl& Target) {
    TCurveControls c;
    c.Min = Target.CurveMin, c.Max = Target.CurveMax;
    c.Amt = Target.CurveAmt, c.Spd = Target.CurveSpd;
    // CurveType is stored 1-based and combo items are 0-based; an out-of-range type shows the
    // first item. For example, CurveType 3 gives item 2 and CurveType 0 gives item 0.
    c.TypeItem = Target.CurveType >= 1 && Target.CurveType <= int(std::size(kCurveNames))
                     ? Target.CurveType - 1
                     : 0;
    return c;
}

} // namespace

int TCurveControls::Value(TCurveField Field) const {
    // The order must match the TCurveField enumerators, since the field indexes this array.
    const int values[] = {Min, Max, Amt, Spd};
    return values[int(Field)];
}

std::string TCurveControls::Label(TCurveField Field) const {
    char text[32];
    // Shows the value as a fraction of kCurveUnit to three decimals; half of kCurveUnit shows as
    // 0.500.
    std::snprintf(text, sizeof text, "%.3f", Value(Field) / double(kCurveUnit));
    return text;
}

TControllersModel::TControllersModel(IControllerMapHost& MapHost) : Host(MapHost) {}

std::string TControllersModel::Title() const {
    return Host.Plugin().PluginName + kControllersTitleSuffix;
}

void TControllersModel::SetView(TControllersView View) {
    CurrentView = View;
    Refresh();
}

void TControllersModel::Refresh() {
    // Refreshes counts every refresh. While Refreshing is above zero, EditSelectedTarget does
    // nothing.
    ++Refreshes;
    ++Refreshing;
    // Rows and selection are built under the same read, so the row and target indexes refer to the
    // same map.
    Host.ReadMap([this](const TParamCtrlMap& Map) {
        BuildRows(Map);
        FillSelection(Map);
    });
    --Refreshing;
}

void TControllersModel::SelectRow(int Row) {
    // A new row always starts at its first target.
    RowIndex = Row;
    TargetIndex = 0;
    Refresh();
}

void TControllersModel::SelectTarget(int Position) {
    TargetIndex = Position;
    Refresh();
}

int TControllersModel::RowOf(std::uint8_t Type, int Number) const {
    // Linear search. Returns -1 when the current view does not list the row.
    for (int i = 0; i < int(RowList.size()); ++i)
        if (RowList[std::size_t(i)].Type == Type && RowList[std::size_t(i)].Number == Number)
            return i;
    return -1;
}

std::string TControllersModel::TargetText(const TParamCtrl& Target, bool InTargetGrid) const {
    switch (Target.TargetKind) {
    case kTargetParameter:
        return ParameterLabel(Host.Plugin(), Target.TargetIndex);
    case kTargetInternal:
        return std::string(InternalControllerName(Target.TargetIndex));
    case kTargetAlias:
        // The alias text differs between the target grid and a row's label.
        return InTargetGrid ? "Controller Alias(ie ->VST)" : "Alias(Set The Label)";
    case kTargetInput:
        // This plug-in's graph has no signal processors, so no processor name follows.
        return "Input " + std::to_string(Target.TargetIndex) + ":" +
               std::to_string(Target.InputItem);
    default:
        return {};
    }
}

void TControllersModel::BuildRows(const TParamCtrlMap& Map) {
    RowList.clear();
    // A row is Mapped when the map has an entry for it. Its label is the entry's trimmed name,
    // then the first target's text, then "No Target". Unmapped rows keep an empty label.
    const auto add = [&](std::uint8_t type, int number, std::string numberText) {
        const TCCMapping* entry = Map.GetEntry(type, number);
        TControllerRow row{type, number, entry != nullptr, std::move(numberText), {}};
        if (entry) {
            row.Label = Trimmed(entry->Name);
            if (row.Label.empty())
                row.Label = entry->Targets.empty() ? "No Target"
                                                   : TargetText(entry->Targets.front(), false);
        }
        RowList.push_back(std::move(row));
    };
    // A true element of the source's list marks a number that is in use. With onlyMapped, other
    // numbers are skipped. Numbers are shown after the prefix.
    const auto addList = [&](std::uint8_t type, bool onlyMapped, const char* prefix) {
        const auto& list = *Map.List(type);
        for (int n = 0; n < int(list.size()); ++n)
            if (!onlyMapped || list[std::size_t(n)])
                add(type, n, prefix + std::to_string(n));
    };
    // Standard lists the three single sources and every CC number. RPN and NRPN list every number
    // of their list. AllMappings lists only what is mapped, grouped by source.
    switch (CurrentView) {
    case TControllersView::Standard:
        for (const TSingleSource& single : kSingleSources)
            add(single.Type, 0, single.Caption);
        for (int n = 0; n < kCCNumbers; ++n)
            add(kSourceCC, n, std::to_string(n));
        break;
    case TControllersView::RPN:
        addList(kSourceRPN, false, "");
        break;
    case TControllersView::NRPN:
        addList(kSourceNRPN, false, "");
        break;
    case TControllersView::AllMappings:
        for (const TSingleSource& single : kSingleSources)
            if (Map.GetEntry(single.Type, 0))
                add(single.Type, 0, single.Caption);
        addList(kSourceCC, true, "");
        addList(kSourceRPN, true, "RPN-");
        addList(kSourceNRPN, true, "NRPN-");
        break;
    }
    // Keeps the selection valid for the new row count. For example, row 140 chosen before
    // switching to a view of 20 rows becomes row 19; no rows gives -1.
    if (RowList.empty())
        RowIndex = -1;
    else
        RowIndex = std::clamp(RowIndex, 0, int(RowList.size()) - 1);
}

void TControllersModel::FillSelection(const TParamCtrlMap& Map) {
    // Everything is reset first, so the early return below leaves no state from the last
    // selection.
    TargetList.clear();
    TargetCount = 0;
    PanelKind = TTargetPanel::None;
    CurveVisible = false;
    ParamLines.clear();
    IntegerChecked = false;
    InternalText.clear();
    const TCCMapping* entry = ValidRow(RowIndex)
                                  ? Map.GetEntry(RowList[std::size_t(RowIndex)].Type,
                                                 RowList[std::size_t(RowIndex)].Number)
                                  : nullptr;
    // An unmapped row, or an entry with no targets, shows one placeholder target while TargetCount
    // stays 0.
    if (!entry || entry->Targets.empty()) {
        TargetList.push_back({"No Target", ""});
        TargetIndex = 0;
        return;
    }
    TargetCount = int(entry->Targets.size());
    for (const TParamCtrl& target : entry->Targets)
        TargetList.push_back(
            {TargetText(target, true), target.TargetKind < std::size(kTargetTypeNames)
                                           ? kTargetTypeNames[target.TargetKind]
                                           : "---"});
    // Keeps the index inside the entry's targets. For example, index 2 after one of three targets
    // is deleted becomes 1.
    TargetIndex = std::clamp(TargetIndex, 0, TargetCount - 1);
    const TParamCtrl& target = entry->Targets[std::size_t(TargetIndex)];
    if (target.TargetKind == kTargetParameter) {
        PanelKind = TTargetPanel::Parameter;
        const TDSPBasePlugin& plugin = Host.Plugin();
        const TParamInfo* info =
            target.TargetIndex >= 0 ? plugin.GetParamInfo(target.TargetIndex) : nullptr;
        const TParamSlot slot = plugin.GetParamSlot(target.TargetIndex);
        const auto number = [](const char* caption, int value) {
            // Negative slot numbers show as "Unmapped".
            return std::string(caption) + (value < 0 ? "Unmapped" : std::to_string(value));
        };
        const std::string name = info ? std::string(info->Name.View()) : std::string();
        ParamLines = {"Name: " + name.substr(0, kPanelNameLength),
                      "Short Name: " + (info ? std::string(info->Caption.View()) : std::string()),
                      number("CC Number: ", slot.CCNumber),
                      number("RPN Number: ", slot.RPNNumber),
                      number("NRPN Number: ", slot.NRPNNumber),
                      "About: " + (info ? std::string(info->Description.View()) : std::string())};
        IntegerChecked = target.MapAsInteger;
    } else if (target.TargetKind == kTargetInternal) {
        PanelKind = TTargetPanel::Internal;
        InternalText = "Internal CC: " + std::string(InternalControllerName(target.TargetIndex));
    }
    // Every kind but input shows a curve. When it is hidden, CurveState keeps its earlier values.
    CurveVisible = target.TargetKind != kTargetInput;
    if (CurveVisible)
        CurveState = ControlsOf(target);
}

// Builds a scratch target from the curve controls and caches it before evaluating. Samples x = i /
// Width, so x never reaches 1; for example, Width 4 samples 0, 0.25, 0.5 and 0.75. Each y is
// scaled by Height and rounded. A width of zero or less gives an empty vector.
std::vector<int> TControllersModel::CurveHeights(int Width, int Height) const {
    TParamCtrl curve;
    curve.CurveType = std::uint8_t(CurveState.TypeItem + 1);
    curve.CurveMin = std::int16_t(CurveState.Min);
    curve.CurveMax = std::int16_t(CurveState.Max);
    curve.CurveAmt = std::int16_t(CurveState.Amt);
    curve.CurveSpd = std::int16_t(CurveState.Spd);
    curve.CacheCurve();
    std::vector<int> heights(std::size_t(std::max(Width, 0)));
    for (int i = 0; i < Width; ++i) {
        const float y = EvaluateCurve(curve, float(i) / float(Width));
        heights[std::size_t(i)] = int(std::nearbyint(double(Height) * y));
    }
    return heights;
}

// ---------------------------------------------------------------------------------------------
// Control changes.

void TControllersModel::EditSelectedTarget(const std::function<void(TParamCtrl&)>& Edit) {
    // Ignored while a refresh is running or when no row is chosen.
    if (Refreshing > 0 || !ValidRow(RowIndex))
        return;
    const TControllerRow& row = RowList[std::size_t(RowIndex)];
    // The position is copied before the edit, because the Refresh below rebuilds RowList and the
    // target state.
    const int position = TargetIndex;
    Host.EditMap([&](TParamCtrlMap& map) {
        // When FindTarget finds nothing at this position, the edit is skipped, but the model is
        // still refreshed.
        if (TParamCtrl* target = map.FindTarget(row.Type, row.Number, position))
            Edit(*target);
    });
    // Re-reads the map so the controls show the stored values.
    Refresh();
}

void TControllersModel::SetCurveField(TCurveField Field, int Position) {
    // Clamped to 0..kCurveUnit before narrowing to the 16-bit field.
    const std::int16_t value = std::int16_t(std::clamp(Position, 0, int(kCurveUnit)));
    EditSelectedTarget([&](TParamCtrl& target) {
        // The order must match TCurveField, since Field indexes this array.
        std::int16_t* fields[] = {&target.CurveMin, &target.CurveMax, &target.CurveAmt,
                                  &target.CurveSpd};
        *fields[int(Field)] = value;
    });
}

void TControllersModel::SetCurveType(int Item) {
    // Items past the curve names are ignored; the type is stored 1-based.
    if (Item < 0 || Item >= int(std::size(kCurveNames)))
        return;
    EditSelectedTarget([&](TParamCtrl& target) { target.CurveType = std::uint8_t(Item + 1); });
}

void TControllersModel::SetMapAsInteger(bool Checked) {
    EditSelectedTarget([&](TParamCtrl& target) {
        // Only parameter targets carry MapAsInteger; other kinds are left unchanged.
        if (target.TargetKind == kTargetParameter)
            target.MapAsInteger = Checked;
    });
}

// ---------------------------------------------------------------------------------------------
// Commands.

bool TControllersModel::SelectedHasEntry() const {
    return ValidRow(RowIndex) && RowList[std::size_t(RowIndex)].Mapped;
}

void TControllersModel::Defaults() {
    if (!UserInterface().Confirm(kAskDefaults))
        return;
    // SetView both returns to the Standard view and refreshes.
    Host.ResetControllerMap();
    SetView(TControllersView::Standard);
}

void TControllersModel::Clear() {
    if (!UserInterface().Confirm(kAskClear))
        return;
    Host.EditMap([](TParamCtrlMap& map) { map.Clear(); });
    SetView(TControllersView::Standard);
}

void TControllersModel::AutoMap() {
    if (!UserInterface().Confirm(kAskAutoMap))
        return;
    // Unlike Defaults and Clear, this keeps the current view.
    Host.BuildFullControllerMap();
    Refresh();
}

namespace {

TFileDialog MapFileDialog(const char* Title) {
    TFileDialog dialog;
    dialog.Title = Title;
    dialog.DefaultExtension = kMapExtension;
    dialog.Filter = kMapFilter;
    // Dialogs start in the current map folder.
    dialog.InitialFolder = MidiSettings().CurrentMapFolder().string();
    return dialog;
}

} // namespace

// The file dialog must come above the window, which stays above the others again afterwards.
std::optional<std::string> TControllersModel::AskForFile(const TFileDialog& Dialog, bool Saving) {
    // KeepOnTop is lowered around the dialog and restored whether or not a file was chosen.
    if (KeepOnTop)
        KeepOnTop(false);
    std::optional<std::string> path =
        Saving ? UserInterface().SaveFile(Dialog) : UserInterface().OpenFile(Dialog);
    if (KeepOnTop)
        KeepOnTop(true);
    return path;
}

void TControllersModel::Load() {
    TFileDialog dialog = MapFileDialog("Load Controller Map...");
    dialog.MustExist = true;
    const std::optional<std::string> path = AskForFile(dialog, false);
    if (!path)
        return;
    std::string error;
    // A failed load with an empty error shows no message.
    if (Host.LoadMapFile(*path, error))
        Refresh();
    else if (!error.empty())
        UserInterface().ShowMessage(error);
}

void TControllersModel::Save() {
    TFileDialog dialog = MapFileDialog("Save Controller Map...");
    dialog.PromptOverwrite = true;
    const std::optional<std::string> chosen = AskForFile(dialog, true);
    if (!chosen)
        return;
    std::filesystem::path path = *chosen;
    // Adds the extension only when there is none: "map" becomes "map.ccm", while "map.txt" is kept
    // as is.
    if (!path.has_extension())
        path += std::string(".") + kMapExtension;
    std::string error;
    if (!Host.SaveMapFile(path, error))
        UserInterface().ShowMessage(error);
}

void TControllersModel::DeleteSelectedEntry() {
    if (!UserInterface().Confirm(kAskDelete))
        return;
    // The row is copied, because the Refresh after the edit rebuilds RowList. Callers check
    // SelectedHasEntry before this.
    const TControllerRow row = RowList[std::size_t(RowIndex)];
    Host.EditMap([&](TParamCtrlMap& map) { map.DeleteEntry(row.Type, row.Number); });
    Refresh();
}

void TControllersModel::Delete() {
    if (!SelectedHasEntry()) {
        UserInterface().ShowMessage(kNoAssignedController);
        return;
    }
    DeleteSelectedEntry();
}

void TControllersModel::DeleteTarget() {
    if (!SelectedHasEntry()) {
        UserInterface().ShowMessage(kNoAssignedController);
        return;
    }
    // Removing the only target removes the whole entry, after the entry's own question.
    if (TargetCount == 1) {
        DeleteSelectedEntry();
        return;
    }
    if (TargetIndex < 0 || TargetIndex >= TargetCount) {
        UserInterface().ShowMessage(kInvalidTargetRow);
        return;
    }
    if (!UserInterface().Confirm(kAskDeleteTarget))
        return;
    // Copied for the same reason as in DeleteSelectedEntry.
    const TControllerRow row = RowList[std::size_t(RowIndex)];
    const int position = TargetIndex;
    Host.EditMap([&](TParamCtrlMap& map) { map.DeleteTarget(row.Type, row.Number, position); });
    Refresh();
}

void TControllersModel::EditControllerLabel() {
    // Two cases: no row is chosen at all, or the row has no entry to name.
    if (!ValidRow(RowIndex)) {
        UserInterface().ShowMessage(kNoControllerSelected);
        return;
    }
    if (!SelectedHasEntry()) {
        UserInterface().ShowMessage(kNeedsTarget);
        return;
    }
    const TControllerRow row = RowList[std::size_t(RowIndex)];
    std::string current;
    // The current name is read first, and the prompt runs outside any map call, so the map is not
    // held while the user types.
    Host.ReadMap([&](const TParamCtrlMap& map) {
        if (const TCCMapping* entry = map.GetEntry(row.Type, row.Number))
            current = Trimmed(entry->Name);
    });
    const std::optional<std::string> text =
        UserInterface().PromptText("Controller Label", "Enter new label:", current);
    if (!text)
        return;
    // Trimmed and cut to kMappingNameLength. An empty label clears the name, so BuildRows falls
    // back to the target's text.
    const std::string label = Trimmed(*text).substr(0, kMappingNameLength);
    Host.EditMap([&](TParamCtrlMap& map) {
        if (TCCMapping* entry = map.GetEntry(row.Type, row.Number))
            entry->Name = label;
    });
    Refresh();
}

void TControllersModel::ShowNote() {
    UserInterface().ShowMessage(kNote);
}

void TControllersModel::ShowWhatIsATarget() {
    UserInterface().ShowMessage(kWhatIsATarget);
}

void TControllersModel::ShowCurveHelp() {
    UserInterface().ShowMessage(kCurveHelp);
}

void TControllersModel::ResetCurve() {
    if (!UserInterface().Confirm(kAskResetCurve))
        return;
    // The reset goes through EditSelectedTarget, so it is ignored when no row is chosen.
    EditSelectedTarget([](TParamCtrl& target) { target.SetDefaultCurve(); });
}

void TControllersModel::ShowHelp() {
    Host.OpenHelp(kHelpTopic);
}

void TControllersModel::ShowControllerHelp() {
    Host.OpenHelp(kControllerHelpTopic);
}

void TControllersModel::NewTarget() {
    // EditTarget adds a new target whenever FindTarget returns nothing for the given position.
    EditTarget(RowIndex, -1);
}

// ---------------------------------------------------------------------------------------------
// The target dialog.

void TControllersModel::ShowViewFor(std::uint8_t Type) {
    using V = TControllersView;
    // AllMappings lists every source, so it is kept. Otherwise the view is switched to the one
    // that lists this source, with single sources and CCs going to Standard. No refresh happens
    // here; the caller refreshes.
    if (CurrentView == V::AllMappings)
        return;
    if (Type == kSourceRPN)
        CurrentView = V::RPN;
    else if (Type == kSourceNRPN)
        CurrentView = V::NRPN;
    else
        CurrentView = V::Standard;
}

void TControllersModel::EditTarget(int Row, int Position) {
    TTargetDialog dialog(Host.Plugin());
    bool edited = false;
    std::optional<TControllerRow> row;
    // An invalid row, such as -1, means a new mapping.
    if (ValidRow(Row))
        row = RowList[std::size_t(Row)];
    if (!row) {
        // A pending Pick from MapParameterToController presets the source, number and parameter.
        if (Pick) {
            dialog.SelectTypeCode(Pick->Type);
            dialog.SelectNumber(Pick->Number);
            dialog.SelectKind(kTargetParameter);
            dialog.SelectDestination(Pick->Parameter);
        } else {
            // Otherwise only the source type is preset, from the current view.
            dialog.SelectTypeCode(CurrentView == TControllersView::RPN    ? kSourceRPN
                                  : CurrentView == TControllersView::NRPN ? kSourceNRPN
                                                                          : kSourceCC);
        }
    } else {
        dialog.SelectTypeCode(row->Type);
        dialog.SelectNumber(row->Number);
        std::optional<TParamCtrl> target;
        // The target is copied under the read, so the dialog runs without the map being held.
        Host.ReadMap([&](const TParamCtrlMap& map) {
            if (const TParamCtrl* found = map.FindTarget(row->Type, row->Number, Position))
                target = *found;
        });
        if (target) {
            edited = true;
            // Input targets preset no kind or destination.
            if (target->TargetKind == kTargetParameter || target->TargetKind == kTargetInternal) {
                dialog.SelectKind(target->TargetKind);
                dialog.SelectDestination(target->TargetIndex);
            } else if (target->TargetKind == kTargetAlias) {
                dialog.SelectKind(kTargetAlias);
            }
        }
    }
    dialog.RestorePosition();
    // Without a runner, or when the dialog is cancelled, nothing changes.
    if (!RunTargetDialog || !RunTargetDialog(dialog))
        return;

    const std::uint8_t type = dialog.Type();
    const int number = dialog.Number();
    const std::uint8_t kind = dialog.Kind();
    // An alias carries its own controller number (as the default map's aliases do): a target
    // index of -1 would keep it out of the used lists, so saving the state would drop it.
    const int destination = kind == kTargetAlias ? number : dialog.Destination();
    if (!edited) {
        Host.EditMap([&](TParamCtrlMap& map) { map.AddTarget(type, kind, destination, number); });
    } else {
        // The target moves when either the source type or the number has changed.
        const bool moves = type != row->Type || number != row->Number;
        // The question is asked before the map is taken, so no other editor waits on the user.
        bool overwrite = true;
        if (moves) {
            bool occupied = false;
            Host.ReadMap([&](const TParamCtrlMap& map) {
                occupied = map.GetEntry(type, number) != nullptr;
            });
            // Overwrite when the destination is free or the user agrees; MoveEntry's callback
            // returns this answer.
            overwrite = !occupied || UserInterface().Confirm(kAskOverwrite);
        }
        Host.EditMap([&](TParamCtrlMap& map) {
            if (TParamCtrl* target = map.FindTarget(row->Type, row->Number, Position)) {
                target->TargetKind = kind;
                target->TargetIndex = destination;
                // InputItem is reset on every rewrite of the target.
                target->InputItem = 0;
            }
            if (moves)
                map.MoveEntry(row->Type, row->Number, type, number,
                              [overwrite](std::string_view) { return overwrite; });
        });
    }
    // After the refresh, the grid selects the row of the resulting source. Single sources are
    // looked up at number 0, as BuildRows adds them.
    ShowViewFor(type);
    Refresh();
    if (const int shown = RowOf(type, IsListSource(type) ? number : 0); shown >= 0)
        SelectRow(shown);
}

void TControllersModel::MapParameterToController(int Parameter, std::uint8_t Type) {
    TControllerPick pick{};
    // The pick is made under EditMap. FellBack reports that no free controller was found.
    Host.EditMap([&](TParamCtrlMap& map) { pick = PickControllerForParameter(map, Type); });
    if (pick.FellBack)
        UserInterface().ShowMessage(kNoFreeControllerMessage);
    Pick = TPick{pick.Type, pick.Number, Parameter};
    // Clears Pick when this function exits, including by an exception, so later EditTarget calls
    // do not reuse it.
    struct TForget {
        std::optional<TPick>& Pick;
        ~TForget() { Pick.reset(); }
    } forget{Pick};
    // Row -1 forces EditTarget into its Pick branch.
    EditTarget(-1, -1);
}

bool TControllersModel::RestorePosition(int& Left, int& Top) const {
    // The window position is kept under kPositionSection.
    return ReadWindowPosition(kPositionSection, Left, Top);
}

void TControllersModel::StorePosition(int Left, int Top) const {
    WriteWindowPosition(kPositionSection, Left, Top);
}

} // namespace brindle
