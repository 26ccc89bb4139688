#pragma once
// Controller map files (.ccm): one map block and nothing else. Saving goes through the safe file
// writer (framework/FileIO.h), so a failed save never leaves half a map.
// The folder the file dialogs start in comes from the MIDI settings.

#include "midimap/ParamCtrlMap.h"

#include <filesystem>
#include <string>

namespace brindle {

// Largest .ccm file read, in bytes (a full map of every parameter takes a few kilobytes).
inline constexpr std::uintmax_t kMaxMapFileSize = 4u << 20;

// Writes Map's block to Path. On failure answers false with the reason in Error; the file that
// was there stays as it was.
bool SaveMapFile(const TParamCtrlMap& Map, const std::filesystem::path& Path, std::string& Error);
// Reads the block of Path into Map. A file that cannot be read answers false with the reason in
// Error and leaves the map as it was; a file that does not start with a map block answers false
// with an empty Error (nothing to report) and leaves the map as it was.
bool LoadMapFile(TParamCtrlMap& Map, const std::filesystem::path& Path, std::string& Error);

} // namespace brindle
