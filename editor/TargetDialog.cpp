/*
 * Holds the state of the controller-target dialog: the source type and number, the destination
 * kind with its grid of rows, the chosen row and the window position. The constructor builds the
 * parameter grid through SelectKind. Every later change of kind rebuilds the rows and drops the
 * chosen row, so a row has to be chosen after the kind. Accept refuses incomplete choices,
 * Destination reads the chosen row, and the position helpers store LEFT and TOP in the settings
 * file and read them back.
 */
#include "editor/TargetDialog.h"

#include "framework/BasePlugin.h"
#include "framework/Settings.h"
#include "framework/UserInterface.h"
#include "midimap/ControllerState.h"

#include <algorithm>
#include <iterator>

namespace brindle {

namespace {

// Settings section that holds this dialog's LEFT and TOP.
constexpr const char* kPositionSection = "CCMAPPINGDLGEDIT";
// A coordinate the settings file holds when no position was stored.
constexpr int kAbsent = -10000;
// Rows the destination grid shows at once; a chosen row is scrolled into view.
constexpr int kVisibleRows = 10;
// The pressure and bend numbers lead the internal list, without a number shown.
constexpr int kLeadingInternals[] = {kInternalChanPressure, kInternalKeyPressure,
                                     kInternalPitchBend};

} // namespace

// Both keys must be present; if either is missing, Left and Top are left untouched. A stored value
// equal to kAbsent also reads as missing.
bool ReadWindowPosition(const char* Section, int& Left, int& Top) {
    const int left = Settings().ReadInteger(Section, "LEFT", kAbsent);
    const int top = Settings().ReadInteger(Section, "TOP", kAbsent);
    if (left == kAbsent || top == kAbsent)
        return false;
    Left = left, Top = top;
    return true;
}

void WriteWindowPosition(const char* Section, int Left, int Top) {
    Settings().WriteInteger(Section, "LEFT", Left);
    Settings().WriteInteger(Section, "TOP", Top);
}

std::string ParameterLabel(const TDSPBasePlugin& Plugin, int Index) {
    // A negative index never queries the plugin and falls through to "Reserved", as does a null
    // info.
    const TParamInfo* info = Index >= 0 ? Plugin.GetParamInfo(Index) : nullptr;
    if (info && !info->Name.View().empty())
        return std::string(info->Name.View());
    if (info && !info->Caption.View().empty())
        return std::string(info->Caption.View());
    return "Reserved";
}

TTargetDialog::TTargetDialog(const TDSPBasePlugin& Owner) : Plugin(Owner) {
    SelectKind(kTargetParameter);
}

void TTargetDialog::SelectType(int Item) {
    // An out-of-range item is ignored and changes nothing.
    if (Item < 0 || Item >= int(std::size(kSourceChoices)))
        return;
    TypeIndex = Item;
    // A number beyond the new type's range falls back to 0; a number of -1 (none) stays -1.
    if (SelectedNumber >= NumberCount())
        SelectedNumber = 0;
}

bool TTargetDialog::SelectTypeCode(std::uint8_t Code) {
    // Takes the first choice whose Type matches; an unknown code leaves the type unchanged and
    // answers false.
    for (int i = 0; i < int(std::size(kSourceChoices)); ++i)
        if (kSourceChoices[i].Type == Code) {
            SelectType(i);
            return true;
        }
    return false;
}

void TTargetDialog::SelectNumber(int Number) {
    SelectedNumber = Number >= 0 && Number < NumberCount() ? Number : -1;
}

void TTargetDialog::SelectKind(std::uint8_t Kind) {
    // Kinds above Alias are ignored. Any accepted kind empties the grid, so Alias ends with no
    // rows.
    if (Kind > kTargetAlias)
        return;
    DestinationKind = Kind;
    Destinations.clear();
    SelectedRow = -1;
    TopRow = 0;
    if (Kind == kTargetParameter) {
        for (int i = 0; i < Plugin.ParamInfoCount(); ++i)
            Destinations.push_back({std::to_string(i), ParameterLabel(Plugin, i), i});
    } else if (Kind == kTargetInternal) {
        // The three leading numbers go first, with a blank Num; after them comes each controller
        // number below kCCNumbers that has a name.
        for (int n : kLeadingInternals)
            Destinations.push_back({"", std::string(InternalControllerName(n)), n});
        for (int n = 0; n < kCCNumbers; ++n)
            if (!InternalControllerName(n).empty())
                Destinations.push_back(
                    {std::to_string(n), std::string(InternalControllerName(n)), n});
    }
}

std::string TTargetDialog::KindHeading() const {
    return kDestinationHeadings[DestinationKind];
}

bool TTargetDialog::SelectDestination(int Destination) {
    for (int i = 0; i < int(Destinations.size()); ++i)
        if (Destinations[std::size_t(i)].Destination == Destination) {
            SelectedRow = i;
            // Scrolls only when the row lies outside the ten shown rows, and then centres it. For
            // example, row 25 gives TopRow 20 and row 3 gives max(0, -2) = 0. If no row matches,
            // the selection and scroll stay as they were.
            if (i < TopRow || i >= TopRow + kVisibleRows)
                TopRow = std::max(0, i - kVisibleRows / 2);
            return true;
        }
    return false;
}

bool TTargetDialog::Accept() {
    if (DestinationKind == kTargetAlias || (SelectedRow >= 0 && SelectedNumber >= 0))
        return true;
    UserInterface().ShowMessage(kTargetDialogInvalid);
    return false;
}

int TTargetDialog::Destination() const {
    if (DestinationKind == kTargetAlias || SelectedRow < 0)
        return -1;
    return Destinations[std::size_t(SelectedRow)].Destination;
}

void TTargetDialog::RestorePosition() {
    // When nothing is stored, Left and Top keep their current values and only HasPosition becomes
    // false.
    HasPosition = ReadWindowPosition(kPositionSection, Left, Top);
}

// Updates the in-memory position and writes it to the settings file straight away.
void TTargetDialog::StorePosition(int X, int Y) {
    Left = X, Top = Y, HasPosition = true;
    WriteWindowPosition(kPositionSection, X, Y);
}

} // namespace brindle
