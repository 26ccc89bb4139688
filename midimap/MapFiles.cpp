/*
 * Saves and loads .ccm files holding a bare map block. Saving builds the block in memory and hands
 * it to WriteFileAtomically, turning a thrown TFileError into Error. Loading reads the file in
 * 4096-byte chunks under a size cap, then parses the bytes with ReadMapBlock.
 */
#include "midimap/MapFiles.h"

#include "framework/FileIO.h"
#include "midimap/MapBlock.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace brindle {

namespace {

std::string Reason(const std::filesystem::path& path, int error) {
    return path.string() + ": " + std::strerror(error);
}

} // namespace

bool SaveMapFile(const TParamCtrlMap& Map, const std::filesystem::path& Path, std::string& Error) {
    std::vector<std::uint8_t> block;
    WriteMapBlock(Map, block);
    try {
        WriteFileAtomically(Path.string(), block);
    } catch (const TFileError& failure) {
        Error = failure.PathAndReason();
        return false;
    }
    return true;
}

bool LoadMapFile(TParamCtrlMap& Map, const std::filesystem::path& Path, std::string& Error) {
    // The file is opened in binary mode; on failure errno gives the reason.
    std::FILE* file = std::fopen(Path.c_str(), "rb");
    if (!file) {
        Error = Reason(Path, errno);
        return false;
    }
    std::vector<std::uint8_t> data;
    std::uint8_t buffer[4096];
    std::size_t n = 0;
    // The loop ends at end of file with n at 0, or when a chunk would pass kMaxMapFileSize,
    // leaving n above 0; a file of exactly the limit still loads.
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0 &&
           data.size() + n <= kMaxMapFileSize)
        data.insert(data.end(), buffer, buffer + n);
    const bool failed = std::ferror(file) != 0;
    const bool tooLarge = n > 0;
    std::fclose(file);
    if (failed) {
        // A read error is reported as EIO rather than the errno left by fread.
        Error = Reason(Path, EIO);
        return false;
    }
    if (tooLarge) {
        Error = Path.string() + ": too large for a controller map";
        return false;
    }
    // Cleared first so that a file without a map block answers false with an empty Error.
    Error.clear();
    return ReadMapBlock(Map, data) > 0;
}

} // namespace brindle
