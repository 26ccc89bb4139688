/*
 * Works out the warnings to print about the plug-in's base folder. BaseFolderWarnings strips
 * trailing slashes from BaseFolder and asks UnwritableReason whether the folder, or its nearest
 * existing ancestor, can be written. It then stats the settings file against the settings reader's
 * size limit. It produces one line per problem, and a settings file that does not exist gives no
 * warning.
 */
#include "tools/brindle/BaseFolderCheck.h"

#include "framework/Folders.h"
#include "framework/Settings.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace brindle::cli {

namespace {

// The reason the folder (or, while it does not exist, the nearest folder above it, where it
// would be made) cannot be written; empty when it can.
std::string UnwritableReason(std::filesystem::path folder) {
    // Walks upward while paths are missing. Example: /a/b/c and /a/b are missing but /a is a
    // folder, so write and search permission on /a decide the answer.
    while (true) {
        struct stat info {};
        if (::stat(folder.c_str(), &info) == 0) {
            if (!S_ISDIR(info.st_mode))
                return "a file is in the way: " + folder.string();
            return ::access(folder.c_str(), W_OK | X_OK) == 0 ? std::string()
                                                              : std::strerror(errno);
        }
        // Stops on any error other than ENOENT, at the root (whose parent is itself), or on a
        // relative path with no parent left.
        if (errno != ENOENT || !folder.has_parent_path() || folder.parent_path() == folder)
            return std::strerror(errno);
        folder = folder.parent_path();
    }
}

} // namespace

std::vector<std::string> BaseFolderWarnings() {
    std::vector<std::string> warnings;
    std::string base = BaseFolder();
    // "/home/u/" becomes "/home/u", but a lone "/" is kept.
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    if (const std::string reason = UnwritableReason(base); !reason.empty())
        warnings.push_back("the base folder " + base + " cannot be written (" + reason +
                           "): options, presets and help pages are not saved");
    struct stat info {};
    const std::string settings = SettingsFilePath();
    // A failed stat, such as a missing file, adds nothing. The limit is shown in KiB by integer
    // division.
    if (::stat(settings.c_str(), &info) == 0 && info.st_size > TSettingsFile::kMaxFileSize)
        warnings.push_back(settings + " is larger than " +
                           std::to_string(TSettingsFile::kMaxFileSize / 1024) +
                           " KiB and is not read: the default options apply");
    return warnings;
}

} // namespace brindle::cli
