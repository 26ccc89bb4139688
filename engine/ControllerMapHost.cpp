/*
 * Connects the controllers window to the instance's MIDI controller map. Edits, resets, full
 * builds and map-file loads go through Change, which hands them to RecordChange when one is set
 * and otherwise runs them at once; reads and saves go straight to the map. OpenHelp shows a topic
 * through HelpOpener when set, otherwise it opens the page beside the installed help index with
 * xdg-open.
 */
#include "engine/ControllerMapHost.h"

#include "framework/Folders.h"
#include "framework/UserInterface.h"

#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>

// posix_spawnp passes this environment on to the shell.
extern char** environ;

namespace brindle {

// RecordChange receives the whole change as Run and decides how to run it.
void TControllerMapHost::Change(const std::function<void()>& Run) {
    if (RecordChange)
        RecordChange(Run);
    else
        Run();
}

void TControllerMapHost::EditMap(const std::function<void(TParamCtrlMap&)>& Edit) {
    Change([&] { Instance.Midi().EditMap(Edit); });
}

void TControllerMapHost::ReadMap(const std::function<void(const TParamCtrlMap&)>& Read) const {
    Instance.Midi().ReadMap(Read);
}

void TControllerMapHost::ResetControllerMap() {
    Change([&] { Instance.ResetControllerMap(); });
}

void TControllerMapHost::BuildFullControllerMap() {
    Change([&] { Instance.Midi().BuildFullMap(Instance.NumParams); });
}

bool TControllerMapHost::LoadMapFile(const std::filesystem::path& Path, std::string& Error) {
    bool loaded = false;
    Change([&] { loaded = Instance.Midi().LoadMapFile(Path, Error); });
    return loaded;
}

bool TControllerMapHost::SaveMapFile(const std::filesystem::path& Path, std::string& Error) {
    return Instance.Midi().SaveMapFile(Path, Error);
}

void TControllerMapHost::OpenHelp(const std::string& Topic) {
    if (HelpOpener) {
        HelpOpener(Topic);
        return;
    }
    // Topics are pages beside the help's index page.
    const std::filesystem::path page =
        std::filesystem::path(HelpFilePath("brindle")).parent_path() / Topic;
    std::error_code error;
    if (!std::filesystem::exists(page, error)) {
        UserInterface().ShowMessage("Plugin help file missing. Should be in " +
                                    page.parent_path().string() + "/. Try Re-installing plugin...");
        return;
    }
    // A shell starts the browser in the background and ends at once, so the host keeps no child.
    const std::string target = page.string();
    // The second "sh" becomes $0 and the page becomes $1; the quotes keep a path with spaces as
    // one argument, and the trailing & puts the browser in the background.
    char* const argv[] = {const_cast<char*>("sh"),
                          const_cast<char*>("-c"),
                          const_cast<char*>("xdg-open \"$1\" >/dev/null 2>&1 &"),
                          const_cast<char*>("sh"),
                          const_cast<char*>(target.c_str()),
                          nullptr};
    pid_t child = 0;
    // Waiting reaps the shell, which ends as soon as it has started xdg-open.
    if (posix_spawnp(&child, "sh", nullptr, nullptr, argv, environ) == 0)
        waitpid(child, nullptr, 0);
}

} // namespace brindle
