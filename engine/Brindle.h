#pragma once
// The concrete effect: its identity (names, vendor, version, unique ID, parameter count, editor
// size) on top of the engine, its parts of the stored state (the sub-preset groups, the engine
// block with the tuner values, the fix-ups of programs from older versions and the factory bank
// the library carries) and its editor's control tree.

#include "engine/OrvaneSynthBase.h"

#include <atomic>
#include <memory>
#include <string>

namespace brindle {

class TEditorLayout;
struct TParameterDetails;
class TEditorWindow;
class TControllersWindow;
class TControllerMapHost;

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
    TEditorWindow* OpenWindow() const { return EditorWindow.get(); }

    void ParamChanged(int Index) override;
    void EndProgramChange() override;

    // The zoom the editor shows at: this instance's own choice, else the global setting.
    int EditorZoom() const;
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

private:
    // Puts the tree (and the open window) at EditorZoom(); true when that changed the size.
    bool FollowEditorZoom();

    int OwnZoom = 0; // 0: the global setting
    void LearnClick(int Index);

    std::unique_ptr<TEditorLayout> TreeOwner;
    std::unique_ptr<TEditorWindow> EditorWindow;
    std::atomic<TEditorLayout*> Tree{nullptr};
    std::unique_ptr<TControllerMapHost> MapHost;
    std::unique_ptr<TControllersWindow> Controllers;

protected:
    void RegisterSubPresetGroups() override;
    void WriteEngineBlock(TByteWriter& Stream) const override;
    std::function<void()> ReadEngineBlock(TByteReader& Stream) override;
    void ProgramLoaded(int Index, int Version) override;
    std::span<const std::uint8_t> FactoryBank() const override;
};

} // namespace brindle
