#pragma once
// The user commands behind the preset-file items of the plug-in menu: loading and saving banks
// and presets through file dialogs, and choosing or resetting the default bank. Every question
// and file choice goes through the user-interface service; every dialog starts in the folder
// last used for this plug-in's presets, and a chosen file's folder is stored as that one.
// User-interface thread.

#include <functional>
#include <string>

namespace brindle {

class TDSPBasePlugin;

class TPresetCommands {
public:
    explicit TPresetCommands(TDSPBasePlugin& Owner) : Plugin(Owner) {}

    void LoadBank();
    // Asks before overwriting the factory bank file.
    void SaveBank();
    void LoadPreset();
    // The current program takes the chosen file's base name.
    void SavePreset();
    void ChangeDefaultBank();
    void ResetDefaultBank();

    // The folder the bank and preset dialogs start in, and storing the one last used.
    std::string BrowseFolder() const;
    void StoreBrowseFolder(const std::string& ChosenFile);

private:
    TDSPBasePlugin& Plugin;
};

// Runs Command, showing the one-line reason when it throws (a file that could not be read or
// written).
void ShowingFileErrors(const std::function<void()>& Command);

} // namespace brindle
