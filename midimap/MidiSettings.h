#pragma once
// The options of the settings file that MIDI control reads besides the reset-controller mode
// (framework/Settings.h): the controller-map folders.

#include <filesystem>

namespace brindle {

// Reset-controller modes: 0 use the global mode, 1 before, 2 after program change, 3 never.
inline constexpr int kResetUseGlobal = 0;
inline constexpr int kResetBeforeProgramChange = 1;
inline constexpr int kResetAfterProgramChange = 2;
inline constexpr int kResetLeaveAsIs = 3;

class TMidiSettings {
public:
    // The data folder's "ccmaps" folder, the default of "CCMAPS" / "CURRENTDIR".
    std::filesystem::path ControllerMapFolder() const;
    // The folder the map file dialogs start in ("CCMAPS" / "CURRENTDIR"), and the folder of the
    // last file chosen, written back there.
    std::filesystem::path CurrentMapFolder() const;
    void SetCurrentMapFolder(const std::filesystem::path& Folder);
};

// The process-wide settings.
TMidiSettings& MidiSettings();

} // namespace brindle
