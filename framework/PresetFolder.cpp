/*
 * Turns a preset folder into the menu's tree and into the flat list that Random Preset walks. Scan
 * fills one node per folder in three steps: its banks, then its subfolders (recursing), then its
 * own presets. One counter is threaded through the whole walk, so presets in subfolders are
 * numbered before the presets beside them. Collect visits nodes in that same order, so each
 * preset's Number is its index in CollectPresetFiles's list.
 */
#include "framework/PresetFolder.h"

#include "framework/FileIO.h"

#include <algorithm>
#include <filesystem>

namespace brindle {

namespace {

namespace fs = std::filesystem;

void Scan(const fs::path& folder, TPresetFolderNode& node, int& number) {
    node.Caption = folder.filename().string();
    node.Path = folder.string();
    std::vector<fs::path> folders, files;
    std::error_code ec;
    // Any error ends the listing of this folder without a report, and the entries gathered so far
    // are kept. An unreadable folder yields an empty node, which its parent then drops.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_directory(ec))
            folders.push_back(it->path());
        else if (it->is_regular_file(ec))
            files.push_back(it->path());
    }
    std::sort(folders.begin(), folders.end());
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files)
        if (FileExtensionLower(file.string()) == ".fxb")
            node.Banks.push_back({file.stem().string(), file.string(), 0, false});
    for (const fs::path& sub : folders) {
        TPresetFolderNode child;
        // The counter goes down into the subfolder before this folder's presets are numbered. For
        // a folder holding a.fxp and sub/b.fxp, b gets 0 and a gets 1, matching Collect's order.
        Scan(sub, child, number);
        if (!child.Empty())
            node.Subfolders.push_back(std::move(child));
    }
    for (const fs::path& file : files)
        if (FileExtensionLower(file.string()) == ".fxp") {
            const int position = int(node.Presets.size());
            // The 25th, 49th and later presets of a folder start a new menu column (positions 24,
            // 48, ...). Position 0 never does.
            node.Presets.push_back({file.stem().string(), file.string(), number++,
                                    position > 0 && position % kPresetsPerColumn == 0});
        }
}

void Collect(const TPresetFolderNode& node, std::vector<std::string>& list) {
    for (const TPresetFolderNode& child : node.Subfolders)
        Collect(child, list);
    for (const TPresetFile& preset : node.Presets)
        list.push_back(preset.Path);
}

} // namespace

TPresetFolderNode ScanPresetFolder(const std::string& Folder) {
    TPresetFolderNode root;
    std::error_code ec;
    if (!fs::is_directory(Folder, ec))
        return root;
    int number = 0;
    Scan(fs::path(Folder), root, number);
    return root;
}

std::vector<std::string> CollectPresetFiles(const std::string& Folder) {
    std::vector<std::string> list;
    Collect(ScanPresetFolder(Folder), list);
    return list;
}

} // namespace brindle
