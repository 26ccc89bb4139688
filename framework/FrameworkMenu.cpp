/*
 * Builds the plug-in's menu tree from the instance's current state: preset folder items,
 * default-bank and file commands handed to TPresetCommands, and the option submenus. Each option
 * is a table of captions and values. AddOptionItem turns one value into an item that is ticked
 * when it is the current value and whose action calls a chooser. The setter made in Build wraps
 * every chooser, so that OptionsChanged follows each stored value. Two-level options repeat their
 * items in a "Global Option" submenu whose tags may be shifted by an offset. The actions hold the
 * instance by reference, so it must outlive the menu.
 */
#include "framework/FrameworkMenu.h"

#include "framework/BasePlugin.h"
#include "framework/Folders.h"
#include "framework/PresetCommands.h"
#include "framework/PresetFiles.h"
#include "framework/PresetFolder.h"
#include "framework/UserInterface.h"

#include <functional>
#include <span>
#include <string>

namespace brindle {

namespace {

// Tag is both the option value handed to the chooser and, once an offset is added, the menu item's
// tag.
struct TOptionItem {
    const char* Caption;
    std::int32_t Tag;
};

constexpr TOptionItem kResetModeItems[] = {{"Use the global option", 0},
                                           {"Before program change", 1},
                                           {"After program change", 2},
                                           {"Leave as is", 3}};
constexpr TOptionItem kTempoSyncItems[] = {{"Use Global Option", 0},
                                           {"Host Coarse", 1},
                                           {"Host Scale - Include Counters", 2},
                                           {"Host Scale - Exclude Counters", 3},
                                           {"Host Scale Ahead - Include Counters", 4},
                                           {"Host Scale Ahead - Exclude Counters", 5},
                                           {"Use Own Clock", 6}};
// Global tempo-sync items carry the option plus 99.
constexpr int kGlobalTempoSyncTagOffset = 99;
// The themes after the default one, by number; the menus offer the default theme on its own.
constexpr const char* kThemeCaptions[] = {"Gray", "Gray And Blue", "Teal", "Blue"};
// Number counts from 1 past the default theme. ThemeItem(2, FirstLocal) gives "Gray And Blue" with
// tag FirstLocal + 2.
constexpr TOptionItem ThemeItem(int Number, int First) {
    return {kThemeCaptions[Number - 1], First + Number};
}
// These values are stored as the instance's own theme; "Use Global" makes the instance defer to
// the global one.
constexpr TOptionItem kThemeItems[] = {
    {"Use Global", theme_setting::UseGlobal}, {"Default", theme_setting::LocalDefault},
    ThemeItem(1, theme_setting::FirstLocal),  ThemeItem(2, theme_setting::FirstLocal),
    ThemeItem(3, theme_setting::FirstLocal),  ThemeItem(4, theme_setting::FirstLocal)};
// This table has no "Use Global" entry, since the global theme cannot defer to itself.
constexpr TOptionItem kGlobalThemeItems[] = {{"Default", theme_setting::GlobalDefault},
                                             ThemeItem(1, theme_setting::FirstGlobal),
                                             ThemeItem(2, theme_setting::FirstGlobal),
                                             ThemeItem(3, theme_setting::FirstGlobal),
                                             ThemeItem(4, theme_setting::FirstGlobal)};
// The local "Mod Res" values run from 1 to 12 ms, plus 0 for following the global value.
constexpr int kModResolutionSteps = 12;
constexpr int kZoomSteps[] = {100, 150, 200};

constexpr const char* kResetModeHint =
    "Affects how the midi controllers are reset when a program/patch changes.";
constexpr const char* kResetModeGlobalHint = "The global options apply to all plugins, and the "
                                             "other option applies to the current plugin bank "
                                             "only.";
constexpr const char* kTempoSyncHint = "Specifies how to keep in time with the host tempo. Used "
                                       "by things like step sequencers and some multi-point "
                                       "envelopes.";
constexpr const char* kTempoSyncGlobalHint = "The global option applies to all the plugins. You "
                                             "would normally use one of the global options.";
constexpr const char* kModResolutionHint =
    "Controls granularity of modulation processing. Higher number is faster but coarser.";
constexpr const char* kThemeHint = "Pick a different theme style to use for the plugin or for "
                                   "all plugins by using the global option.";
constexpr const char* kOversampleHint =
    "Runs the distortion curves at 2 or 4 times the sample rate, which keeps their high "
    "harmonics from folding back as inharmonic tones (more processing, no added latency).";
constexpr const char* kModResolutionHelp =
    "Some values do not always need to be updated every millisecond, so you can change the rate "
    "here to save a little CPU. Changing the modulation resolution update time might affect "
    "some presets so listen to the difference before deciding. Use the global \"force to 1ms\" "
    "option to make all the plugins use a 1 millisecond period. You might need to do this "
    "before exporting to MP3.";
// Adds the banks, subfolders and presets of Node to Item (the preset-folder tree).
void AddFolderItems(TDSPBasePlugin& Plugin, TMenuItem& Item, const TPresetFolderNode& Node) {
    // The "Banks" submenu and the separator after it appear only when the node holds banks.
    if (!Node.Banks.empty()) {
        TMenuItem& banks = Item.Add("Banks");
        for (const TPresetFile& bank : Node.Banks)
            banks.Add(bank.Caption, [&Plugin, path = bank.Path] {
                ShowingFileErrors([&] { Plugin.LoadBankFile(path); });
            });
        Item.AddSeparator();
    }
    // Each subfolder becomes a submenu, filled recursively, placed before this folder's presets.
    for (const TPresetFolderNode& sub : Node.Subfolders)
        AddFolderItems(Plugin, Item.Add(sub.Caption), sub);
    for (const TPresetFile& preset : Node.Presets) {
        TMenuItem& item =
            Item.Add(preset.Caption, [&Plugin, path = preset.Path, number = preset.Number] {
                // Records the chosen preset's number as the random-preset position before the file
                // is loaded.
                Plugin.PresetFiles().RandomPresetPosition = number;
                // The loader takes the instance lock only to apply what it read; the file read
                // and any message happen outside it, so the audio never waits on them.
                Plugin.LoadPresetFile(path);
            });
        // NewColumn from the scan starts a new menu column at this preset.
        item.NewColumn = preset.NewColumn;
    }
}

// A checked item of an option: choosing it hands Value to Choose; the tick marks it when the
// option's value now, Current, is Value.
void AddOptionItem(TMenuItem& Menu, std::string Caption, int Value, std::int32_t Tag, int Current,
                   const std::function<void(int)>& Choose) {
    // Choose is copied into the action because the caller's wrapped chooser is a temporary that
    // dies after the menu is built.
    Menu.Add(
            std::move(Caption), [Choose, Value] { Choose(Value); }, Tag)
        .Checked = Current == Value;
}

// One AddOptionItem per entry of Items, tagged with its value plus TagOffset.
void AddOptionItems(TMenuItem& Menu, std::span<const TOptionItem> Items, int Current,
                    const std::function<void(int)>& Choose, int TagOffset = 0) {
    // Value and tag differ only by TagOffset. With an offset of 99, "Host Coarse" has value 1 and
    // tag 100.
    for (const TOptionItem& option : Items)
        AddOptionItem(Menu, option.Caption, option.Tag, option.Tag + TagOffset, Current, Choose);
}

// Wraps an option's setter so that choosing an item also tells the plug-in the options changed.
using TOptionSetter = std::function<std::function<void(int)>(std::function<void(int)>)>;

// An option with a per-instance and a global value: its items, then a "Global Option" submenu
// with the same items but the first ("use the global option"), tagged with GlobalTagOffset added.
struct TTwoLevelOption {
    const char* Caption;
    const char* Hint;
    const char* GlobalHint;
    std::span<const TOptionItem> Items;
    // Added to the tag of every global item; an offset of 0 leaves the global tags equal to the
    // local ones.
    int GlobalTagOffset;
};

void BuildTwoLevelMenu(TMenuItem& Root, const TTwoLevelOption& Option, int Local,
                       const std::function<void(int)>& ChooseLocal, int Global,
                       const std::function<void(int)>& ChooseGlobal) {
    TMenuItem& menu = Root.Add(Option.Caption);
    menu.Hint = Option.Hint;
    AddOptionItems(menu, Option.Items, Local, ChooseLocal);
    TMenuItem& global = menu.Add("Global Option");
    global.Hint = Option.GlobalHint;
    // subspan(1) drops the first item, "use the global option", which has no meaning for the
    // global value itself. The remaining items keep their values, so local and global values stay
    // aligned.
    AddOptionItems(global, Option.Items.subspan(1), Global, ChooseGlobal, Option.GlobalTagOffset);
}

void BuildResetModeMenu(TDSPBasePlugin& Plugin, TMenuItem& Root, const TOptionSetter& Setter) {
    // Reset mode uses offset 0, so its global items carry the same tags as its local ones.
    BuildTwoLevelMenu(
        Root, {"Reset MIDI CC Mode", kResetModeHint, kResetModeGlobalHint, kResetModeItems, 0},
        Plugin.Options.ResetMode.load(),
        Setter([&Plugin](int Value) { Plugin.Options.ChooseResetMode(Value); }),
        GlobalOptions().ResetMode.load(), Setter(SetGlobalResetMode));
}

void BuildTempoSyncMenu(TDSPBasePlugin& Plugin, TMenuItem& Root, const TOptionSetter& Setter) {
    // The global tempo-sync items are tagged 100 to 105 for the values 1 to 6. For example, "Use
    // Own Clock" (value 6) is tagged 105.
    BuildTwoLevelMenu(Root,
                      {"Tempo Sync", kTempoSyncHint, kTempoSyncGlobalHint, kTempoSyncItems,
                       kGlobalTempoSyncTagOffset},
                      Plugin.Options.TempoSync.load(),
                      Setter([&Plugin](int Value) { Plugin.Options.ChooseTempoSync(Value); }),
                      GlobalOptions().TempoSync.load(), Setter(SetGlobalTempoSync));
}

void BuildModResolutionMenu(TDSPBasePlugin& Plugin, TMenuItem& Root, const TOptionSetter& Setter) {
    TMenuItem& resolution = Root.Add("Mod Res");
    resolution.Hint = kModResolutionHint;
    const auto chooseLocal =
        Setter([&Plugin](int Value) { Plugin.Options.ChooseModResolution(Value); });
    const auto chooseGlobal = Setter(SetGlobalModResolution);
    // Both values are read once here, so the ticks show them as they were when this menu was
    // built.
    const int local = Plugin.Options.ModResolution.load(),
              global = GlobalOptions().ModResolution.load();
    // Value 0 means the instance follows the global resolution.
    AddOptionItem(resolution, "Use Global Option", 0, 0, local, chooseLocal);
    for (int ms = 1; ms <= kModResolutionSteps; ++ms)
        AddOptionItem(resolution, std::to_string(ms), ms, ms, local, chooseLocal);
    TMenuItem& globalMenu = resolution.Add("Global Option");
    // The global items are tagged with the negated value.
    for (int ms = 1; ms <= kModResolutionSteps; ++ms)
        AddOptionItem(globalMenu, std::to_string(ms), ms, -ms, global, chooseGlobal);
    // "Force All To 1ms" is one more global value, ticked only when the global value equals
    // kForceAllTo1ms.
    AddOptionItem(globalMenu, "Force All To 1ms", TGlobalOptions::kForceAllTo1ms,
                  -TGlobalOptions::kForceAllTo1ms, global, chooseGlobal);
    resolution.AddSeparator();
    // This item only opens the help text as a message; it carries no option value and no tag.
    resolution.Add("Whats this?", [] { UserInterface().ShowMessage(kModResolutionHelp); });
}

// The rate the distortion's curves run at; the tick marks the factor in use (the instance's own,
// or the settings file's default).
void BuildOversampleMenu(TDSPBasePlugin& Plugin, TMenuItem& Root, const TOptionSetter& Setter) {
    TMenuItem& oversample = Root.Add("Oversampling");
    oversample.Hint = kOversampleHint;
    const auto choose = Setter([&Plugin](int Factor) { Plugin.Options.ChooseOversample(Factor); });
    // Factor 2 gives the caption "2x". The tick follows EffectiveOversample rather than the
    // instance's stored choice.
    for (int factor : {1, 2, 4})
        AddOptionItem(oversample, std::to_string(factor) + "x", factor, factor,
                      Plugin.Options.EffectiveOversample(), choose);
}

void BuildThemeMenu(TDSPBasePlugin& Plugin, TMenuItem& Root, const TOptionSetter& Setter) {
    TMenuItem& theme = Root.Add("Theme");
    theme.Hint = kThemeHint;
    // Local themes are ticked against the instance's Theme, and the "Global" submenu against the
    // global Theme.
    AddOptionItems(theme, kThemeItems, Plugin.Options.Theme.load(),
                   Setter([&Plugin](int Value) { Plugin.Options.ChooseTheme(Value); }));
    AddOptionItems(theme.Add("Global"), kGlobalThemeItems, GlobalOptions().Theme.load(),
                   Setter(SetGlobalTheme));
    TMenuItem& zoom = theme.Add("Zoom");
    // Zoom goes to SetEditorZoom, not to the options, yet the setter still calls OptionsChanged
    // after it.
    const auto choose = Setter([&Plugin](int Percent) { Plugin.SetEditorZoom(Percent); });
    for (const int percent : kZoomSteps)
        AddOptionItem(zoom, std::to_string(percent) + " %", percent, percent, Plugin.EditorZoom(),
                      choose);
}

} // namespace

void TFrameworkMenu::Build(TMenuItem& Root) {
    // The separator is added only when it would sit between existing items and the framework's
    // own.
    if (!Root.Empty())
        Root.AddSeparator();
    // A local reference lets the actions capture the instance itself rather than this
    // TFrameworkMenu.
    TDSPBasePlugin& plugin = Plugin;
    plugin.BuildPresetFilesMenu(Root.Add("Preset Files"));
    TMenuItem& defaultBank = Root.Add("Default Bank");
    defaultBank.Add("Change Default Bank...",
                    [&plugin] { TPresetCommands(plugin).ChangeDefaultBank(); });
    defaultBank.Add("Reset Default Bank",
                    [&plugin] { TPresetCommands(plugin).ResetDefaultBank(); });
    Root.Add("Controllers", [&plugin] { plugin.ShowControllers(); });
    // Parameters are reset only after the user confirms.
    Root.Add("Set Parameter Defaults", [&plugin] {
        if (UserInterface().Confirm("Set defaults?"))
            plugin.ResetAllParams();
    });
    // The setter returns a chooser that stores the value first and then calls OptionsChanged, so
    // the instance already holds the new value when it is told.
    const TOptionSetter setter = [&plugin](std::function<void(int)> Set) {
        return [&plugin, Set = std::move(Set)](int Value) {
            Set(Value);
            plugin.OptionsChanged();
        };
    };
    // The option submenus appear in this order, after the fixed items above.
    BuildResetModeMenu(plugin, Root, setter);
    BuildTempoSyncMenu(plugin, Root, setter);
    BuildModResolutionMenu(plugin, Root, setter);
    BuildOversampleMenu(plugin, Root, setter);
    BuildThemeMenu(plugin, Root, setter);
    Root.AddSeparator();
    Root.Add("Help...", [&plugin] { plugin.ShowHelp(); });
    Root.Add("Quick Help...", [&plugin] { plugin.ShowQuickHelp(); });
    Root.Add("About...", [&plugin] { plugin.ShowAbout(); });
    Root.Add("Visit Website...", [&plugin] { plugin.VisitWebsite(); });
}

void TFrameworkMenu::BuildPresetFiles(TMenuItem& Item) {
    TDSPBasePlugin& plugin = Plugin;
    Item.Add("Random Preset", [&plugin] { plugin.LoadRandomPreset(0); });
    // PresetFolder creates the folder when it is missing, and it is scanned anew on each build, so
    // files added since the last opening show up.
    AddFolderItems(plugin, Item, ScanPresetFolder(PresetFolder(plugin.PluginName)));
    Item.AddSeparator();
    // Each file command builds a fresh TPresetCommands on the instance when it is chosen.
    Item.Add("Load Bank...", [&plugin] { TPresetCommands(plugin).LoadBank(); });
    Item.Add("Save Bank...", [&plugin] { TPresetCommands(plugin).SaveBank(); });
    Item.Add("Load Preset...", [&plugin] { TPresetCommands(plugin).LoadPreset(); });
    Item.Add("Save Preset...", [&plugin] { TPresetCommands(plugin).SavePreset(); });
}

} // namespace brindle
