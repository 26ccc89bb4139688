/*
 * Carries out the preset menu commands for one plug-in. Each command asks the user-interface
 * service for a file or a confirmation, stores the chosen file's folder as the next starting
 * folder, and passes the path to the plug-in's bank and preset loaders or savers. Load and
 * preset-save commands then tell the editor to refresh. Errors thrown by the wrapped bank commands
 * and by preset saving are shown as a message instead of propagating. The default-bank commands
 * only write the settings; a later instance reads them when it loads its default bank.
 */
#include "framework/PresetCommands.h"

#include "framework/BasePlugin.h"
#include "framework/FileIO.h"
#include "framework/Folders.h"
#include "framework/UserInterface.h"

#include <filesystem>

namespace brindle {

namespace {

namespace fs = std::filesystem;

constexpr const char* kBankFilter = "VST Program Files(*.fxb)|*.fxb";
constexpr const char* kPresetFilter = "VST Preset Files(*.fxp)|*.fxp";
constexpr const char* kFactoryBankQuestion =
    "That is the plugin's factory bank. It will be replaced if or when you upgrade the "
    "software. Are you sure you want to overwrite it?";

// The settings key is the plug-in name passed through TrimBlanks, so the browse folder and the
// default bank are stored under the same key.
std::string PluginKey(const std::string& Name) {
    return std::string(TrimBlanks(Name));
}

// The paths are normalised lexically and lower-cased, so "Dir/./Bank.FXB" and "dir/bank.fxb"
// match. Symbolic links and relative-versus-absolute forms are not resolved.
bool SamePathIgnoringCase(const std::string& A, const std::string& B) {
    return LowerCase(fs::path(A).lexically_normal().string()) ==
           LowerCase(fs::path(B).lexically_normal().string());
}

} // namespace

void ShowingFileErrors(const std::function<void()>& Command) {
    try {
        Command();
    } catch (const std::exception& error) {
        UserInterface().ShowMessage(error.what());
    }
}

std::string TPresetCommands::BrowseFolder() const {
    return Settings().ReadString(settings::kBrowsePresets, PluginKey(Plugin.PluginName),
                                 PresetFolder(Plugin.PluginName));
}

void TPresetCommands::StoreBrowseFolder(const std::string& ChosenFile) {
    std::string folder = fs::path(ChosenFile).parent_path().string();
    // A bare file name has no parent, so an empty folder is stored. Any other folder gets a
    // trailing slash.
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    Settings().WriteString(settings::kBrowsePresets, PluginKey(Plugin.PluginName), folder);
}

void TPresetCommands::LoadBank() {
    const TFileDialog dialog = MakeFileDialog(
        "Open Bank", "fxb", "VST Program Files(*.fxb)|*.fxb|Old Tovera Bank(*.pch)|*.pch",
        BrowseFolder(), false);
    const auto path = UserInterface().OpenFile(dialog);
    if (!path)
        return;
    StoreBrowseFolder(*path);
    // Only the load is wrapped, so NotifyEditor still runs after a failed load and the editor
    // shows whatever state remains.
    ShowingFileErrors([&] { Plugin.LoadBankFile(*path); });
    Plugin.NotifyEditor();
}

void TPresetCommands::SaveBank() {
    const TFileDialog dialog =
        MakeFileDialog("Save Bank", "fxb", kBankFilter, BrowseFolder(), true, Plugin.BankName);
    const auto chosen = UserInterface().SaveFile(dialog);
    if (!chosen)
        return;
    // The path is completed first, so the factory comparison and the stored folder both use the
    // name that is actually written.
    const std::string path = WithDefaultExtension(*chosen, dialog.DefaultExtension);
    StoreBrowseFolder(path);
    if (SamePathIgnoringCase(path, FactoryBankPath(Plugin.PluginName)) &&
        !UserInterface().Confirm(kFactoryBankQuestion))
        return;
    ShowingFileErrors([&] { Plugin.SaveBankFile(path); });
}

void TPresetCommands::LoadPreset() {
    const TFileDialog dialog =
        MakeFileDialog("Open Preset", "fxb", kPresetFilter, BrowseFolder(), false);
    const auto path = UserInterface().OpenFile(dialog);
    if (!path)
        return;
    StoreBrowseFolder(*path);
    // This call is not wrapped: LoadPresetFile catches its own file errors and sends them to the
    // load report.
    Plugin.LoadPresetFile(*path); // locks only to apply what it read
    Plugin.NotifyEditor();
}

void TPresetCommands::SavePreset() {
    const TFileDialog dialog =
        MakeFileDialog("Save Preset", "fxp", kPresetFilter, BrowseFolder(), true,
                       Plugin.GetProgramName(Plugin.GetCurrentProgram()));
    const auto chosen = UserInterface().SaveFile(dialog);
    if (!chosen)
        return;
    const std::string path = WithDefaultExtension(*chosen, dialog.DefaultExtension);
    StoreBrowseFolder(path);
    // The program is renamed before saving, so the file's name field matches its base name. The
    // rename stays even if the save fails.
    Plugin.SetProgramName(Plugin.GetCurrentProgram(), fs::path(path).stem().string());
    ShowingFileErrors([&] { Plugin.SavePresetFile(path); });
    Plugin.NotifyEditor();
}

void TPresetCommands::ChangeDefaultBank() {
    UserInterface().ShowMessage("In the following panel, please be careful to ensure that you "
                                "choose a bank that is for this plugin.");
    const auto path = UserInterface().OpenFile(
        MakeFileDialog("Select Default Bank", "fxb", kBankFilter, BrowseFolder(), false));
    if (!path)
        return;
    Settings().WriteString(settings::kDefaultBanks, PluginKey(Plugin.PluginName),
                           fs::absolute(*path).lexically_normal().string());
    UserInterface().ShowMessage("The default bank is changed and will be loaded for all new "
                                "instances of the plugin you create.");
}

void TPresetCommands::ResetDefaultBank() {
    if (UserInterface().Confirm("Reset default bank?"))
        Settings().WriteString(settings::kDefaultBanks, PluginKey(Plugin.PluginName), "");
}

} // namespace brindle
