#include "midimap/MidiSettings.h"

#include <cstdlib>

namespace brindle {

namespace {

// Base folder: $BRINDLE_HOME, else $XDG_DATA_HOME/Brindle, else ~/.local/share/Brindle.
std::filesystem::path BaseFolder() {
    if (const char* home = std::getenv("BRINDLE_HOME"); home && *home)
        return home;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
        return std::filesystem::path(data) / "Brindle";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home ? home : ".") / ".local" / "share" / "Brindle";
}

} // namespace

void TMidiSettings::SetGlobalResetMode(int Mode) {
    if (Mode >= kResetBeforeProgramChange && Mode <= kResetLeaveAsIs)
        ResetMode.store(Mode);
}

std::filesystem::path TMidiSettings::ControllerMapFolder() const {
    return BaseFolder() / "Presets" / "data" / "ccmaps";
}

std::filesystem::path TMidiSettings::CurrentMapFolder() const {
    std::lock_guard lock(FolderMutex);
    return CurrentFolder.empty() ? ControllerMapFolder() : CurrentFolder;
}

void TMidiSettings::SetCurrentMapFolder(const std::filesystem::path& Folder) {
    std::lock_guard lock(FolderMutex);
    CurrentFolder = Folder;
}

TMidiSettings& MidiSettings() {
    static TMidiSettings settings;
    return settings;
}

int EffectiveResetMode(int InstanceMode) {
    return InstanceMode != kResetUseGlobal ? InstanceMode : MidiSettings().GlobalResetMode();
}

} // namespace brindle
