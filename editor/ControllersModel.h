#pragma once
// What the controllers window shows and does, apart from drawing: the controller sources of the
// chosen view with their labels, the targets of the selected source, the panels of the selected
// target (parameter details, internal controller, curve controls and graph), and every command
// of the window and of the target dialog applied to the instance's controller map. The window
// draws these texts and forwards clicks here; tests drive it directly. User-interface thread.

#include "editor/MsbLsbCalculator.h"
#include "editor/TargetDialog.h"
#include "framework/ParamInfo.h"
#include "framework/UserInterface.h"
#include "midimap/ParamCtrlMap.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace brindle {

class TDSPBasePlugin;

// What the controllers window needs of its plug-in instance.
class IControllerMapHost {
public:
    virtual ~IControllerMapHost() = default;
    // The parameter set: names, captions, descriptions and the controller numbers shown.
    virtual const TDSPBasePlugin& Plugin() const = 0;
    // Runs Edit on the map; when it returns the map rebuilds and the audio path takes the copy.
    virtual void EditMap(const std::function<void(TParamCtrlMap&)>& Edit) = 0;
    // Runs Read on the map with no edit in between.
    virtual void ReadMap(const std::function<void(const TParamCtrlMap&)>& Read) const = 0;
    // The default map ("Defaults") and every parameter mapped ("Auto Map").
    virtual void ResetControllerMap() = 0;
    virtual void BuildFullControllerMap() = 0;
    // Map files; false with Error set when the file cannot be read or written, false with an
    // empty Error when it holds no map.
    virtual bool LoadMapFile(const std::filesystem::path& Path, std::string& Error) = 0;
    virtual bool SaveMapFile(const std::filesystem::path& Path, std::string& Error) = 0;
    // Opens a page of the help.
    virtual void OpenHelp(const std::string& Topic) = 0;
};

enum class TControllersView : std::uint8_t { Standard, RPN, NRPN, AllMappings };
inline constexpr const char* kControllersViews[] = {"Standard", "RPN", "NRPN", "All Mappings"};
// The curve names of the "Type" list; item i is curve type i + 1.
inline constexpr const char* kCurveNames[] = {
    "Linear",       "Log1",         "Log2",         "Log3",         "Thin Center1",
    "Thin Center2", "Thin Center3", "Wide Center1", "Wide Center2", "Wide Center3"};
inline constexpr const char* kControllersTitleSuffix = ":- Controller Map";

// A row of the controller grid: a source and its two texts.
struct TControllerRow {
    std::uint8_t Type;
    int Number;
    bool Mapped;
    std::string NumberText; // first column
    std::string Label;      // "Controller" column
};

// A row of the targets grid.
struct TTargetRow {
    std::string Target;
    std::string Type;
};

// The curve controls: track bar positions 0..4000 and the "Type" item.
enum class TCurveField : std::uint8_t { Min, Max, Amt, Spd };
struct TCurveControls {
    int Min = 0, Max = kCurveUnit, Amt = 0, Spd = kDefaultCurveSpeed;
    int TypeItem = 0;
    int Value(TCurveField Field) const;
    // The label beside a track bar: position / 4000 as "0.000".
    std::string Label(TCurveField Field) const;
};

// Which panel describes the selected target.
enum class TTargetPanel : std::uint8_t { None, Parameter, Internal };

class TControllersModel {
public:
    explicit TControllersModel(IControllerMapHost& Host);

    // The window's title: the plug-in name + ":- Controller Map".
    std::string Title() const;

    void SetView(TControllersView View);
    TControllersView View() const { return CurrentView; }
    // Rebuilds the rows for the view and the texts of the selected row and target.
    void Refresh();
    // Counts the refreshes, so a window knows when to paint again.
    unsigned RefreshCount() const { return Refreshes; }

    const std::vector<TControllerRow>& Rows() const { return RowList; }
    int SelectedRow() const { return RowIndex; }
    void SelectRow(int Row);
    // The row of a source in the current view, or -1.
    int RowOf(std::uint8_t Type, int Number) const;
    const std::vector<TTargetRow>& Targets() const { return TargetList; }
    int SelectedTarget() const { return TargetIndex; }
    void SelectTarget(int Position);
    bool DeleteTargetVisible() const { return TargetCount >= 2; }

    // Panels of the selected target.
    TTargetPanel Panel() const { return PanelKind; }
    bool CurvePanelVisible() const { return CurveVisible; }
    // Parameter panel: the six lines, and the "Map As Integer" check box.
    const std::vector<std::string>& ParameterLines() const { return ParamLines; }
    bool MapAsInteger() const { return IntegerChecked; }
    // Internal panel: "Internal CC: " + the number's name.
    const std::string& InternalLine() const { return InternalText; }
    const TCurveControls& Curve() const { return CurveState; }
    // The curve graph of Width x Height pixels: for each column, the line's height above the
    // bottom edge, from the curve controls.
    std::vector<int> CurveHeights(int Width, int Height) const;

    // Control changes, acting on the selected target (ignored while a refresh runs).
    void SetCurveField(TCurveField Field, int Position);
    void SetCurveType(int Item);
    void SetMapAsInteger(bool Checked);

    // Commands of the window.
    void Defaults();
    void Load();
    void Save();
    void Clear();
    void AutoMap();
    void Delete();
    void NewTarget(); // "New" and "Create New Target"
    void DeleteTarget();
    void EditControllerLabel();
    void ShowNote();
    void ShowWhatIsATarget();
    void ShowCurveHelp();
    void ResetCurve();
    void ShowHelp();
    void ShowControllerHelp();
    void ShowCalculator() { CalculatorShown = true; }

    // Opens the target dialog for row Row (-1: none) and target Position (-1: a new target)
    // and applies its answer.
    void EditTarget(int Row, int Position);
    // Starts a new mapping of a parameter picked in the editor: the next free number of Type
    // (else of NRPN, else of RPN, else controller 50), then the target dialog preset to it.
    void MapParameterToController(int Parameter, std::uint8_t Type);

    // Shows the target dialog; none: every dialog is cancelled.
    TTargetDialogRunner RunTargetDialog;
    // Told when the window must stop (false) and may again (true) stay above other windows.
    std::function<void(bool)> KeepOnTop;

    TMsbLsbCalculator Calculator;
    bool CalculatorShown = false;

    // The window's position, from and to the settings file.
    bool RestorePosition(int& Left, int& Top) const;
    void StorePosition(int Left, int Top) const;

private:
    struct TPick {
        std::uint8_t Type;
        int Number;
        int Parameter;
    };
    bool ValidRow(int Row) const { return Row >= 0 && Row < int(RowList.size()); }
    std::optional<std::string> AskForFile(const TFileDialog& Dialog, bool Saving);
    void BuildRows(const TParamCtrlMap& Map);
    void FillSelection(const TParamCtrlMap& Map);
    std::string TargetText(const TParamCtrl& Target, bool InTargetGrid) const;
    // Runs Edit on the selected row's selected target, then refreshes.
    void EditSelectedTarget(const std::function<void(TParamCtrl&)>& Edit);
    bool SelectedHasEntry() const;
    void ShowViewFor(std::uint8_t Type);
    void DeleteSelectedEntry();

    IControllerMapHost& Host;
    TControllersView CurrentView = TControllersView::Standard;
    std::vector<TControllerRow> RowList;
    int RowIndex = 0;
    std::vector<TTargetRow> TargetList;
    int TargetIndex = 0;
    int TargetCount = 0;
    TTargetPanel PanelKind = TTargetPanel::None;
    bool CurveVisible = false;
    std::vector<std::string> ParamLines;
    bool IntegerChecked = false;
    std::string InternalText;
    TCurveControls CurveState;
    int Refreshing = 0;
    unsigned Refreshes = 0;
    std::optional<TPick> Pick;
};

// Text constants of the window's messages.
inline constexpr const char* kNoAssignedController = "No assigned controller selected.";
inline constexpr const char* kNoControllerSelected = "No Controller Selected!";
inline constexpr const char* kInvalidTargetRow = "Invalid target row selected";

} // namespace brindle
