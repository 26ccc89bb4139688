/*
 * Keeps the help folder in step with the help pages carried as resources and opens them in the
 * desktop's viewer. OpenHelp writes the pages before it checks that the requested page exists.
 */
#include "framework/HelpPages.h"

#include "framework/FileIO.h"
#include "framework/Folders.h"
#include "framework/Launcher.h"
#include "framework/UserInterface.h"
#include "resources/Resources.h"

#include <algorithm>
#include <filesystem>

namespace brindle {

namespace {

namespace fs = std::filesystem;

constexpr const char* kHelpMissing =
    "Plugin help file missing. Should be in VODAMedia\\Help\\. Try Re-installing plugin...";

} // namespace

bool InstallHelpPages(const std::string& Folder) {
    bool written = true;
    for (const std::string& name : HelpPageNames()) {
        const auto bytes = FindResource("help/" + name);
        const std::string path = Folder + name;
        try {
            // A file with identical bytes is left alone. A read error throws and counts as a
            // failure for this page only.
            if (FileExists(path) && std::ranges::equal(ReadFileBytes(path), bytes))
                continue;
            // The folder is made only when a page actually needs writing.
            MakeFolders(Folder);
            WriteFileAtomically(path, bytes);
        } catch (const std::exception&) {
            // Carries on with the rest, so one page that fails does not stop the others.
            written = false;
        }
    }
    return written;
}

bool OpenHelp(const std::string& Topic) {
    const std::string contents = HelpFilePath("brindle");
    const std::string folder = fs::path(contents).parent_path().string() + "/";
    // Topic "mixer" gives FOLDER/mixer.html, while "faq.htm" keeps its own extension.
    std::string page = Topic.empty() ? contents : folder + Topic;
    if (!Topic.empty() && fs::path(Topic).extension().empty())
        page += ".html";
    // The answer is ignored; the existence check below decides what happens.
    InstallHelpPages(folder);
    if (!fs::exists(page)) {
        UserInterface().ShowMessage(std::string(kHelpMissing) + "\n(" + page + ")");
        return false;
    }
    if (OpenDocument(page))
        return true;
    UserInterface().ShowMessage("Could not start the help viewer (xdg-open) for " + page + ".");
    return false;
}

} // namespace brindle
