// The group menu behind each "Preset" button: apply a sub-preset of the list, pick or load
// .spi files of the group folder, copy and paste through the clipboard file, store, save and
// load single sub-presets and whole group banks, clear the list.

#include "framework/Folders.h"
#include "framework/SubPresets.h"
#include "framework/UserInterface.h"

#include <algorithm>
#include <filesystem>

namespace brindle {

namespace {

namespace fs = std::filesystem;

// A new column starts at the 16th, 32nd, ... sub-preset of the list.
constexpr int kSubPresetsPerColumn = 16;
// Files per column in the folder submenus.
constexpr int kFilesPerColumn = 24;

// Dialog filters in "description|pattern" form: one for single sub-preset files, one for group
// banks.
constexpr const char* kSubPresetFilter = "Tovera Sub-Preset(*.spi)|*.spi";
constexpr const char* kGroupFilter = "Tovera Sub-Presets(*.spf)|*.spf";
// Shown by the "Whats this?" entry.
constexpr const char* kSubPresetHelp =
    "Sub-Presets for each effect group and also one for the effects combined.\n\nYou can edit "
    "or create your own and also save and re-load them in the other Tovera plugins that use "
    "Sub Presets.";

// With Folders true only directories are kept, otherwise only .spi files, the extension compared
// in lower case so ".SPI" counts too. Any directory error ends the listing with what was found so
// far, so a missing folder gives an empty list; the result is sorted by path.
std::vector<fs::path> Sorted(const fs::path& Folder, bool Folders) {
    std::vector<fs::path> found;
    std::error_code error;
    for (fs::directory_iterator it(Folder, error), end; !error && it != end; it.increment(error)) {
        const bool folder = it->is_directory(error);
        if (folder != Folders)
            continue;
        if (!Folders && LowerCase(it->path().extension().string()) != ".spi")
            continue;
        found.push_back(it->path());
    }
    std::sort(found.begin(), found.end());
    return found;
}

// Subfolders first (as submenus, only those holding files), then the .spi files; answers
// whether anything was added.
bool AddSpiFiles(TMenuItem& Menu, const fs::path& Folder,
                 const std::function<void(const std::string&)>& Choose) {
    bool added = false;
    // Each subfolder is added only when it, or some folder below it, holds a file, so empty
    // branches never show.
    for (const fs::path& sub : Sorted(Folder, true)) {
        auto item = std::make_unique<TMenuItem>();
        item->Caption = sub.filename().string();
        if (AddSpiFiles(*item, sub, Choose)) {
            Menu.Items.push_back(std::move(item));
            added = true;
        }
    }
    // Only files are counted: with 30 files, the 25th (position 24) starts the second column;
    // subfolder items never start a column.
    int position = 0;
    for (const fs::path& file : Sorted(Folder, false)) {
        // Each action holds its own copy of Choose and of the file's path.
        TMenuItem& item =
            Menu.Add(file.stem().string(), [Choose, path = file.string()] { Choose(path); });
        item.NewColumn = position > 0 && position % kFilesPerColumn == 0;
        ++position;
        added = true;
    }
    return added;
}

} // namespace

// An unknown ID leaves the menu untouched. Every action holds this and ID and looks the group up
// again when run, so the groups object must outlive the menu.
void TSubPresetGroups::BuildGroupMenu(std::int32_t ID, TMenuItem& Menu) {
    TSubPresetGroup* group = FindGroup(ID);
    if (!group)
        return;
    const std::string folder = SubPresetFolder(group->GroupName);
    for (std::size_t row = 0; row < group->Presets.size(); ++row) {
        TMenuItem& item =
            Menu.Add(group->Presets[row].Name, [this, ID, row] { ApplySubPreset(ID, int(row)); });
        // The 16th item (row 15) starts column two, so the first column holds 15 items and each
        // later column 16, rows 15 to 30 and so on.
        item.NewColumn = (row + 1) % kSubPresetsPerColumn == 0;
    }
    if (!group->Presets.empty())
        Menu.AddSeparator();

    // Picking applies the file without keeping it in the list; the same tree under "Load
    // Sub-Preset File" keeps it.
    AddSpiFiles(Menu.Add("Pick Sub-Preset"), folder,
                [this, ID](const std::string& Path) { LoadSubPresetFile(Path, ID, false); });
    Menu.Add("Copy Sub-Preset", [this, ID] { CopySubPreset(ID); });
    // Whether Paste is enabled is decided when the menu is built, from the clipboard file existing
    // then.
    Menu.Add("Paste Sub-Preset", [this, ID] { PasteSubPreset(ID); }).Enabled = ClipboardExists(ID);
    Menu.Add("Save Sub-Preset Here", [this, ID] { StoreSubPreset(ID); });
    Menu.AddSeparator();
    Menu.Add("Save Sub-Preset To Disk", [this, ID, folder] {
        // The prompt comes first; -1 means cancelled or blank, and the group is looked up again
        // after storing.
        const int row = StoreSubPreset(ID);
        const TSubPresetGroup* stored = FindGroup(ID);
        if (row < 0 || !stored)
            return;
        // The default file name is the row's stored name with unsafe characters made underscores.
        const auto path = UserInterface().SaveFile(
            MakeFileDialog("Save Sub-Preset", "spi", kSubPresetFilter, folder, true,
                           SafeFileName(stored->Presets[std::size_t(row)].Name)));
        if (path)
            SaveSubPresetFile(WithDefaultExtension(*path, "spi"), ID, row);
    });
    AddSpiFiles(Menu.Add("Load Sub-Preset File"), folder,
                [this, ID](const std::string& Path) { LoadSubPresetFile(Path, ID, true); });
    Menu.Add("Load Sub-Preset", [this, ID, folder] {
        if (const auto path = UserInterface().OpenFile(
                MakeFileDialog("Load Sub-Preset", "spi", kSubPresetFilter, folder, false)))
            LoadSubPresetFile(*path, ID, true);
    });
    Menu.Add("Load Sub-Preset Bank", [this, ID, folder] {
        const auto path = UserInterface().OpenFile(
            MakeFileDialog("Open Sub-Presets Bank", "spf", kGroupFilter, folder, false));
        if (!path)
            return;
        // Declining keeps the existing rows and appends the bank's records after them.
        const bool clear = UserInterface().Confirm("Clear existing sub-presets for the group?");
        LoadGroupFile(*path, ID, clear);
    });
    Menu.Add("Save Sub-Preset Bank", [this, ID, folder] {
        const TSubPresetGroup* named = FindGroup(ID);
        if (!named)
            return;
        if (const auto path = UserInterface().SaveFile(
                MakeFileDialog("Save Sub-Preset Bank", "spf", kGroupFilter, folder, true,
                               SafeFileName(named->GroupName))))
            SaveGroupFile(WithDefaultExtension(*path, "spf"), ID);
    });
    Menu.Add("Clear these sub-presets", [this, ID] {
        // Rows are cleared only after the user confirms.
        if (UserInterface().Confirm("Clear these sub-presets?"))
            ClearGroup(ID);
    });
    Menu.Add("Whats this?", [] { UserInterface().ShowMessage(kSubPresetHelp); });
}

} // namespace brindle
