#pragma once
// The preset folder as data: what the plug-in menu shows of it (banks, subfolders, presets
// with their menu columns) and the ordered list that "Random Preset" walks.

#include <string>
#include <vector>

namespace brindle {

struct TPresetFile {
    std::string Caption; // file name without extension
    std::string Path;
    int Number = 0;         // position in the list of every preset below the scanned folder
    bool NewColumn = false; // position in its folder is a positive multiple of 24
};

struct TPresetFolderNode {
    std::string Caption; // folder name
    std::string Path;
    std::vector<TPresetFile> Banks;            // *.fxb, sorted
    std::vector<TPresetFolderNode> Subfolders; // sorted, only those that hold something
    std::vector<TPresetFile> Presets;          // *.fxp, sorted
    bool Empty() const { return Banks.empty() && Subfolders.empty() && Presets.empty(); }
};

// Presets per menu column.
inline constexpr int kPresetsPerColumn = 24;

// Scans Folder recursively; an empty node when it does not exist. Extensions are compared
// lower-cased with ".fxb" and ".fxp".
TPresetFolderNode ScanPresetFolder(const std::string& Folder);
// Every preset below Folder, depth first: a folder's subfolders (sorted) before its presets
// (sorted). The numbers of ScanPresetFolder's presets index this list.
std::vector<std::string> CollectPresetFiles(const std::string& Folder);

} // namespace brindle
