#pragma once
// The concrete effect: its identity (names, vendor, version, unique ID, parameter count, editor
// size) on top of the engine, its parts of the stored state (the sub-preset groups, the engine
// block with the tuner values, the fix-ups of programs from older versions and the factory bank
// the library carries) and its editor's control tree.

#include "engine/OrvaneSynthBase.h"
#include "framework/CompareStates.h"
#include "framework/EditHistory.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace brindle {

class TEditorLayout;
struct TParameterDetails;
class TEditorWindow;
class TControllersWindow;
class TControllerMapHost;
enum class TEditKey;

inline constexpr const char* kBrindleName = "Brindle V 1.01";
inline constexpr const char* kBrindleVendor = "Zentrope";
inline constexpr int kBrindleEditorWidth = 772;
inline constexpr int kBrindleEditorHeight = 314;

// The X11 dialogs serve the user-interface service while an editor window is open
// (BrindleWindows.cpp); each stays above the editor whose events opened it.
void AttachDialogService();
void DetachDialogService();

class TBrindle : public TOrvaneSynthBase {
public:
    TBrindle();
    ~TBrindle() override;

    const char* ClassName() const override { return "TBrindle"; }
    // Answers the snapshot requests of the `brindle` command. User-interface thread.
    std::intptr_t vendorSpecific(std::int32_t Index, std::intptr_t Value, void* Ptr,
                                 float Opt) override;
    // The editor's control tree, built at the first call. User-interface thread.
    TEditorLayout& EditorTree();
    // The tree when it exists. Any thread.
    TEditorLayout* EditorTreeIfBuilt() const { return Tree.load(); }

    // The editor opcodes: a window in the host's X11 window (Window is its id), pumped by idle.
    // effEditGetRect answers the zoomed size.
    bool editGetRect(vst::ERect** Rect) override;
    bool editOpen(void* Window) override;
    void editClose() override;
    void editIdle() override;
    // A state the host loads (a project opened, a preset of the host's) starts a new history:
    // undo never goes back to values of the state before it.
    std::int32_t setChunk(void* Data, std::int32_t ByteSize, bool IsPreset) override;
    TEditorWindow* OpenWindow() const { return EditorWindow.get(); }

    void ParamChanged(int Index) override;
    void EndProgramChange() override;

    // The zoom the editor shows at: this instance's own choice, else the global setting.
    int EditorZoom() const override;
    // The menu's choice: the global setting, and this instance's own zoom when it has one.
    void SetEditorZoom(int Percent) override;
    // The windows and editor hooks of the plug-in menu (BrindleWindows.cpp).
    bool EditorWindowOpen() const override;
    int EditorEventFd() const override;
    void SetLearnArmed(bool Armed) override;
    void ShowParameterDetails(int Index) override;
    // What the parameter details window shows for Index.
    TParameterDetails ParameterDetails(int Index);
    void ShowQuickHelp() override;
    void OptionsChanged() override;
    void NotifyEditor() override;
    // The theme the options select (per instance, else global), as a theme index.
    int SelectedTheme() const;

    // Shows the controllers window, creating it on first use (on the screen when the editor's
    // window is open, headless otherwise).
    void ShowControllersWindow();
    // The menu's "Controllers".
    void ShowControllers() override { ShowControllersWindow(); }
    // Shows the controllers window and starts a new mapping of the parameter on a controller
    // of Type (or the next type with a number free).
    void MapParameterToController(int Parameter, std::uint8_t Type);
    // The controllers window, or none.
    TControllersWindow* ControllersWindow() const { return Controllers.get(); }
    // Closes the controllers window (and its calculator).
    void CloseControllersWindow();

    // Paints a fresh controllers window in View (0..3) with controller row Row selected into a
    // PNG file; false when not written.
    bool WriteControllersSnapshot(const std::string& Path, int View, int Row);

    // The user's edit history (BrindleHistory.cpp). Undo and redo tell the host every value they
    // put back between begin and end edit. User-interface thread.
    TEditHistory& History() { return Edits; }
    bool UndoEdit();
    bool RedoEdit();
    // The editor's program selector: selects program Index as one step of the history and asks
    // the host to read the program again. StepProgram moves by Delta programs, within the bank.
    void ChooseProgram(int Index);
    void StepProgram(int Delta);
    // Fills Menu with the bank's programs in columns of 16, the current one checked.
    void FillProgramMenu(TMenuItem& Menu);
    // "001 Name": the current program's number (from 1) and name; any program's.
    std::string ProgramText() const;
    std::string ProgramLabel(int Index) const;
    // A/B compare (0 A, 1 B): switching and copying are steps of the history; the host is told
    // of every value that changes. Shown answers the state the parameters hold.
    int CompareShown() const;
    void ShowCompare(int State);
    void CopyCompare(int From, int To);
    TCompareState CompareState() const;
    // Runs Command as one step of Kind named What. The step holds the values of every
    // parameter it changed and, for preset and bank loads, the whole saved state before and
    // after; a command that changed nothing leaves no step.
    void RecordCommand(TEditKind Kind, std::string What, const std::function<void()>& Command);
    // The controller map's stored block, and one stored block put back (map edits' steps).
    std::vector<std::uint8_t> ControllerMapBlock() const;
    void RestoreControllerMapBlock(const std::vector<std::uint8_t>& Block);

    // Undo and redo lead the plug-in menu, with the A/B commands; the commands that load or
    // reset values are steps of the history.
    void BuildMenu(TMenuItem& Root, bool LeftButton) override;

private:
    // Puts the tree (and the open window) at EditorZoom(); true when that changed the size.
    bool FollowEditorZoom();

    int OwnZoom = 0; // 0: the global setting
    void LearnClick(int Index);
    // The controllers mapped to parameter Index, one line each; empty when there is none.
    std::vector<std::string> MappedControllers(int Index) const;

    std::unique_ptr<TEditorLayout> TreeOwner;
    std::unique_ptr<TEditorWindow> EditorWindow;
    std::atomic<TEditorLayout*> Tree{nullptr};
    std::unique_ptr<TControllerMapHost> MapHost;
    std::unique_ptr<TControllersWindow> Controllers;

    class THistoryTarget;
    // The edit link's gestures: a bracketed edit becomes one step of the history.
    void BeginUserEdit(int Index);
    void SetUserValue(int Index, float Value, bool Automated);
    void EndUserEdit(int Index);
    // Every parameter's value now.
    std::vector<float> CurrentValues() const;
    // The values whose parameter belongs to the program (what A/B compares).
    bool Compared(int Index) const;
    // Stores each value of Shown that differs, for compared parameters, as bracketed edits;
    // answers the changes made.
    std::vector<TParamChange> ShowValues(const std::vector<float>& Shown);
    void TellHostProgramChanged();
    // The editor's top bar follows the history, the program and the compare state.
    void HistoryChanged();
    // Wraps the actions of the menu's loading and resetting commands as steps.
    void RecordMenuCommands(TMenuItem& Item, TEditKind Kind, bool Recursive);
    void HandleEditKey(TEditKey Key);
    // The A/B block after the engine's block (absent in older chunks). Host threads.
    void ReadCompareStates(TByteReader& Stream);

    TEditHistory Edits;
    // Set by a host load on the host's thread; the history is cleared on the editor's side.
    std::atomic<bool> HostLoadedState{false};
    void ForgetHistoryAfterHostLoad();
    mutable std::mutex CompareMutex; // host threads save and load it beside the editor
    TCompareState Compare;

protected:
    void RegisterSubPresetGroups() override;
    void WriteEngineBlock(TByteWriter& Stream) const override;
    std::function<void()> ReadEngineBlock(TByteReader& Stream) override;
    void ProgramLoaded(int Index, int Version) override;
    std::span<const std::uint8_t> FactoryBank() const override;
};

} // namespace brindle
