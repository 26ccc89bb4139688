#pragma once
// The folder layout under the base folder: settings, presets, data, controller maps,
// sub-presets and help. Paths end in '/' when they name a folder.
//
// Base folder: $BRINDLE_HOME when set, else $XDG_DATA_HOME/Brindle/, else
// ~/.local/share/Brindle/. It is looked up on every call, so a test can point it elsewhere.

#include <string>
#include <string_view>

namespace brindle {

std::string BaseFolder();
std::string SettingsFolder();
std::string SettingsFilePath();
// Presets root, the plug-in's preset folder (created on first use) and the factory bank path
// that "Save Bank..." guards.
std::string PresetRoot();
std::string PresetFolder(std::string_view PluginName);
std::string FactoryBankPath(std::string_view PluginName);
std::string DataFolder();
std::string ControllerMapFolder();
// Folder of a sub-preset group, created on first use; a name beginning with "Seq64" uses
// "Seq64x".
std::string SubPresetFolder(std::string_view GroupName);
// Help is HTML in a folder named after the library: help/brindle/index.html.
std::string HelpFilePath(std::string_view LibraryName);

// The folders made when the library is first used in a process (settings, reserved ones) and
// at every instance creation (data, controller maps). Failures are silent: paths then simply
// do not exist and the features that use them report their own errors.
void CreateLoadFolders();
void CreateInstanceFolders();

} // namespace brindle
