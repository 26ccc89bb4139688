#pragma once
// The target dialog "Map Controller Target...": picks a controller source (type and number) and a
// destination (a parameter, an internal controller or an alias) for a new or edited target of
// the controller map. This is the dialog's state and rules; a window shows it and tests fill it
// directly. User-interface thread.

#include "midimap/ParamCtrlMap.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace brindle {

class TDSPBasePlugin;

inline constexpr const char* kTargetDialogTitle = "Map Controller Target...";
inline constexpr const char* kTargetDialogInvalid =
    "Please check that all selected indexes are valid before proceeding...";
inline constexpr const char* kTargetDialogExplanation =
    "The list at the top shows the available MIDI numbers for the MIDI type, and the list on the "
    "bottom shows the available destinations for the controller.";

// One choice of the "CONTROLLER TYPE:" list.
struct TSourceChoice {
    const char* Caption;
    std::uint8_t Type;
};
inline constexpr TSourceChoice kSourceChoices[] = {
    {"Controller", kSourceCC},      {"RPN", kSourceRPN},
    {"NRPN", kSourceNRPN},          {"ChanAft", kSourceChanPressure},
    {"KeyAft", kSourceKeyPressure}, {"PitchWheel", kSourcePitchBend},
};
// The "MAP CONTROLLER TO:" list, item i being target kind i.
inline constexpr const char* kDestinationKinds[] = {"Parameter", "Internal", "Alias"};
// The heading of the destination grid's name column by kind (Input for completeness).
inline constexpr const char* kDestinationHeadings[] = {"Parameter", "Internal CC", "Alias",
                                                       "Input"};

// A row of the destination grid "PARAMETERS".
struct TDestinationRow {
    std::string Num;  // "Num" column: the index, blank for the pressure and bend numbers
    std::string Name; // the kind's column
    int Destination;  // parameter index or internal number
};

// Window positions in the settings file (LEFT and TOP of Section); false when none is stored.
bool ReadWindowPosition(const char* Section, int& Left, int& Top);
void WriteWindowPosition(const char* Section, int Left, int Top);

// Names of parameters as the controller windows show them: the name, else the control's caption
// (its short name), else "Reserved".
std::string ParameterLabel(const TDSPBasePlugin& Plugin, int Index);

class TTargetDialog {
public:
    explicit TTargetDialog(const TDSPBasePlugin& Plugin);

    // "CONTROLLER TYPE:": index into kSourceChoices. Changing it rebuilds the number list,
    // keeping the selected number when it still exists, else choosing the first.
    void SelectType(int Item);
    bool SelectTypeCode(std::uint8_t Type);
    int TypeItem() const { return TypeIndex; }
    std::uint8_t Type() const { return kSourceChoices[TypeIndex].Type; }
    // "CONTROLLER NUMBER:": the items "0" up to NumberCount() - 1.
    int NumberCount() const { return SourceNumberLimit(Type()); }
    void SelectNumber(int Number);
    int Number() const { return SelectedNumber; }

    // "MAP CONTROLLER TO:": rebuilds the destination grid (hidden for Alias) with no row chosen.
    void SelectKind(std::uint8_t Kind);
    std::uint8_t Kind() const { return DestinationKind; }
    bool GridVisible() const { return DestinationKind != kTargetAlias; }
    const std::vector<TDestinationRow>& Rows() const { return Destinations; }
    std::string KindHeading() const;
    // The destination row chosen (-1 none); choosing by destination scrolls it into view.
    void SelectRow(int Row) { SelectedRow = Row >= 0 && Row < int(Destinations.size()) ? Row : -1; }
    bool SelectDestination(int Destination);
    int Row() const { return SelectedRow; }
    // The first row shown in the grid, for scrolling the chosen row into view.
    int TopRow = 0;

    // "&Ok" closes only when Alias is chosen or both a destination row and a number are chosen;
    // otherwise it shows kTargetDialogInvalid and answers false.
    bool Accept();
    // The destination of the answer: parameter index, internal number, -1 for Alias.
    int Destination() const;

    // Window position, restored from and stored to the settings file.
    int Left = -1, Top = -1;
    bool HasPosition = false;
    void RestorePosition();
    void StorePosition(int X, int Y);

private:
    const TDSPBasePlugin& Plugin;
    int TypeIndex = 0;
    int SelectedNumber = 0;
    std::uint8_t DestinationKind = kTargetParameter;
    std::vector<TDestinationRow> Destinations;
    int SelectedRow = -1;
};

// Shows a dialog modally and answers true for "&Ok". A window installs one; without one the
// dialog is answered by the test or script that set it.
using TTargetDialogRunner = std::function<bool(TTargetDialog&)>;

} // namespace brindle
