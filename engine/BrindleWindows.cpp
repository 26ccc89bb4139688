// The plug-in's windows beside the editor: the parameter details and quick help windows, the
// X11 dialogs installed while an editor window is open, and the editor's part in the menu's
// commands (MIDI learn arming, theme changes, refresh after a command).

#include "editor/DialogWindows.h"
#include "editor/EditorLayout.h"
#include "editor/EditorWindow.h"
#include "editor/HelpWindows.h"
#include "engine/Brindle.h"
#include "framework/Launcher.h"
#include "midimap/MappedLines.h"

#include <cmath>
#include <mutex>

namespace brindle {

namespace {

// The X11 dialogs serve while at least one editor window of the process is open; each dialog
// stays above the editor whose events opened it (TDialogOwnerScope).
struct TDialogService {
    std::mutex Mutex;
    TX11UserInterface Service;
    TUserInterface* Previous = nullptr;
    int Users = 0;
};

TDialogService& DialogService() {
    static TDialogService service;
    return service;
}

} // namespace

void AttachDialogService() {
    TDialogService& dialogs = DialogService();
    std::lock_guard lock(dialogs.Mutex);
    if (dialogs.Users++ == 0)
        dialogs.Previous = InstallUserInterface(&dialogs.Service);
}

void DetachDialogService() {
    TDialogService& dialogs = DialogService();
    std::lock_guard lock(dialogs.Mutex);
    if (dialogs.Users == 0)
        return;
    if (--dialogs.Users == 0) {
        InstallUserInterface(dialogs.Previous == &HeadlessUserInterface() ? nullptr
                                                                          : dialogs.Previous);
    }
}

int TBrindle::EditorEventFd() const {
    return EditorWindow ? EditorWindow->EventFd() : -1;
}

bool TBrindle::EditorWindowOpen() const {
    const TEditorLayout* tree = EditorTreeIfBuilt();
    return tree && const_cast<TEditorLayout*>(tree)->Body().Attached;
}

void TBrindle::SetLearnArmed(bool Armed) {
    EditorTree().Body().LearnArmed = Armed;
}

void TBrindle::ShowParameterDetails(int Index) {
    if (!GetParamInfo(Index))
        return;
    TParameterDetailsDlg window(ParameterDetails(Index));
    window.ShowModal();
}

TParameterDetails TBrindle::ParameterDetails(int Index) {
    TParameterDetails details;
    const TParamInfo* info = GetParamInfo(Index);
    if (!info)
        return details;
    details.Name = std::string(info->Name.View());
    details.Index = Index;
    details.Description = std::string(info->Description.View());
    details.Lowest = GetParamDisplay(Index, info->Min);
    details.Highest = GetParamDisplay(Index, info->Max);
    if (info->Step > 0.0f)
        details.Steps = std::to_string(std::lround((info->Max - info->Min) / info->Step));
    details.Default = GetParamDisplay(Index, info->Min + info->Default * (info->Max - info->Min));
    details.Current = GetParamDisplay(Index, GetParamReal(Index));
    if (TSPThemeGUIControl* control = EditorTree().ControlOf(Index))
        details.Caption = control->CaptionText();
    Midi().ReadMap(
        [&](const TParamCtrlMap& Map) { details.Mapped = MappedControllerLines(Map, Index); });
    return details;
}

void TBrindle::ShowQuickHelp() {
    TQuickHelpForm window([this] { return VisitWebsite(); });
    window.ShowModal();
}

int TBrindle::SelectedTheme() const {
    return ResolveEffectiveTheme(Options.Theme, GlobalOptions().Theme.load());
}

void TBrindle::OptionsChanged() {
    if (TEditorLayout* tree = EditorTreeIfBuilt(); tree && tree->Theme() != SelectedTheme())
        tree->ApplyTheme(SelectedTheme());
}

void TBrindle::NotifyEditor() {
    if (TEditorLayout* tree = EditorTreeIfBuilt())
        tree->RefreshAll();
}

} // namespace brindle
