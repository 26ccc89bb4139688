/*
 * Builds every path of the library's folder layout from the base folder, which is worked out from
 * environment variables on each call, so no path is cached. The getters for the plug-in's preset
 * folder and for sub-preset folders also create those folders. The two Create functions make fixed
 * sets of folders in the same way. Every MakeFolders answer is ignored.
 */
#include "framework/Folders.h"

#include "framework/ByteStream.h"
#include "framework/FileIO.h"

#include <cstdlib>

namespace brindle {

namespace {

// Adds '/' only to a non-empty path, so an empty base stays empty and every folder below it
// becomes a relative path.
std::string WithSlash(std::string path) {
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path;
}

// An unset variable and an empty one both give "".
std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

} // namespace

// Example: with BRINDLE_HOME unset and XDG_DATA_HOME set to "/data", the base is "/data/Brindle/".
// A variable set to "" is passed over like an unset one.
std::string BaseFolder() {
    if (std::string home = Environment("BRINDLE_HOME"); !home.empty())
        return WithSlash(home);
    if (std::string data = Environment("XDG_DATA_HOME"); !data.empty())
        return WithSlash(data) + "Brindle/";
    if (std::string home = Environment("HOME"); !home.empty())
        return WithSlash(home) + ".local/share/Brindle/";
    return ""; // relative paths, as when the base cannot be determined
}

std::string SettingsFolder() {
    return BaseFolder() + "System/";
}

std::string SettingsFilePath() {
    return SettingsFolder() + "DSPXVSTSettings.ini";
}

std::string PresetRoot() {
    return BaseFolder() + "Presets/";
}

std::string PresetFolder(std::string_view PluginName) {
    const std::string folder = PresetRoot() + "fx/" + std::string(TrimBlanks(PluginName)) + "/";
    MakeFolders(folder);
    return folder;
}

std::string FactoryBankPath(std::string_view PluginName) {
    return PresetRoot() + "fx/" + std::string(TrimBlanks(PluginName)) + "/Factory Bank.fxb";
}

std::string DataFolder() {
    return PresetRoot() + "data/";
}

std::string ControllerMapFolder() {
    return DataFolder() + "ccmaps/";
}

std::string SubPresetFolder(std::string_view GroupName) {
    std::string name(GroupName);
    // Group names such as "Seq64A" and "Seq64 Long" all share the folder "Seq64x".
    if (name.starts_with("Seq64"))
        name = "Seq64x";
    const std::string folder = PresetRoot() + "SubPresets/" + name + "/";
    MakeFolders(folder);
    return folder;
}

std::string HelpFilePath(std::string_view LibraryName) {
    return BaseFolder() + "help/" + std::string(LibraryName) + "/index.html";
}

void CreateLoadFolders() {
    const std::string base = BaseFolder();
    for (const char* folder :
         {"System/", "System/Config/", "SynthConfig/", "Work/Wave/temp/", "Work/Wave/offline/"})
        MakeFolders(base + folder);
}

void CreateInstanceFolders() {
    for (const std::string& folder :
         {DataFolder(), ControllerMapFolder(), DataFolder() + "maps/", DataFolder() + "mpenv/"})
        MakeFolders(folder);
}

} // namespace brindle
