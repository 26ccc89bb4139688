/*
 * Reads and writes the controller-map folder options through the framework settings, falling back
 * to the data folder's default when the stored folder is empty.
 */
#include "midimap/MidiSettings.h"

#include "framework/Folders.h"
#include "framework/Settings.h"

namespace brindle {

std::filesystem::path TMidiSettings::ControllerMapFolder() const {
    return brindle::ControllerMapFolder();
}

std::filesystem::path TMidiSettings::CurrentMapFolder() const {
    const std::string folder =
        Settings().ReadString(settings::kControllerMaps, settings::kCurrentDir, "");
    // An empty or absent "CURRENTDIR" value means the dialogs start in the default map folder.
    return folder.empty() ? ControllerMapFolder() : std::filesystem::path(folder);
}

void TMidiSettings::SetCurrentMapFolder(const std::filesystem::path& Folder) {
    Settings().WriteString(settings::kControllerMaps, settings::kCurrentDir, Folder.string());
}

TMidiSettings& MidiSettings() {
    // A function-local static, made on first call and shared by every caller.
    static TMidiSettings settings;
    return settings;
}

} // namespace brindle
