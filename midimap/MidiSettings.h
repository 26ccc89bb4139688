#pragma once
// The options of the settings file that MIDI control reads: the global reset-controller mode and
// the controller-map folders. Until the settings file is read here, the defaults of the settings
// table apply and changes last for the process.

#include <atomic>
#include <filesystem>
#include <mutex>

namespace brindle {

// Reset-controller modes: 0 use the global mode, 1 before, 2 after program change, 3 never.
inline constexpr int kResetUseGlobal = 0;
inline constexpr int kResetBeforeProgramChange = 1;
inline constexpr int kResetAfterProgramChange = 2;
inline constexpr int kResetLeaveAsIs = 3;

class TMidiSettings {
public:
    // "VST" / "RESETCCXMODE": 1 to 3. Any thread.
    int GlobalResetMode() const { return ResetMode.load(); }
    void SetGlobalResetMode(int Mode);
    // The data folder's "ccmaps" folder, the default of "CCMAPS" / "CURRENTDIR".
    std::filesystem::path ControllerMapFolder() const;
    // The folder the map file dialogs start in, and the folder of the last file chosen.
    std::filesystem::path CurrentMapFolder() const;
    void SetCurrentMapFolder(const std::filesystem::path& Folder);

private:
    std::atomic<int> ResetMode{kResetBeforeProgramChange};
    mutable std::mutex FolderMutex;
    std::filesystem::path CurrentFolder;
};

// The process-wide settings.
TMidiSettings& MidiSettings();

// The effective mode of an instance: its own when not 0, else the global one.
int EffectiveResetMode(int InstanceMode);

} // namespace brindle
