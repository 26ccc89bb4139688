#include "midimap/MapFiles.h"

#include "midimap/MapBlock.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace brindle {

namespace {

std::string Reason(const std::filesystem::path& path, int error) {
    return path.string() + ": " + std::strerror(error);
}

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

} // namespace

bool SaveMapFile(const TParamCtrlMap& Map, const std::filesystem::path& Path, std::string& Error) {
    std::vector<std::uint8_t> block;
    WriteMapBlock(Map, block);
    const std::filesystem::path folder =
        Path.has_parent_path() ? Path.parent_path() : std::filesystem::path(".");
    // Appended piece by piece: gcc 12 at -O3 warns falsely (-Wrestrict) on "." + string.
    std::string name = ".";
    name += Path.filename().string();
    name += ".XXXXXX";
    std::string temporary = (folder / name).string();
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        Error = Reason(Path, errno);
        return false;
    }
    const bool written = WriteAll(fd, block.data(), block.size()) && ::fsync(fd) == 0;
    const int writeError = errno;
    if (::close(fd) != 0 || !written) {
        Error = Reason(Path, written ? errno : writeError);
        ::unlink(temporary.c_str());
        return false;
    }
    // mkstemp creates the file readable by its owner only; a map file is an ordinary document.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(temporary.c_str(), 0666 & ~mask);
    if (std::rename(temporary.c_str(), Path.c_str()) != 0) {
        Error = Reason(Path, errno);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool LoadMapFile(TParamCtrlMap& Map, const std::filesystem::path& Path, std::string& Error) {
    std::FILE* file = std::fopen(Path.c_str(), "rb");
    if (!file) {
        Error = Reason(Path, errno);
        return false;
    }
    std::vector<std::uint8_t> data;
    std::uint8_t buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0 &&
           data.size() + n <= kMaxMapFileSize)
        data.insert(data.end(), buffer, buffer + n);
    const bool failed = std::ferror(file) != 0;
    const bool tooLarge = n > 0;
    std::fclose(file);
    if (failed) {
        Error = Reason(Path, EIO);
        return false;
    }
    if (tooLarge) {
        Error = Path.string() + ": too large for a controller map";
        return false;
    }
    Error.clear();
    return ReadMapBlock(Map, data) > 0;
}

} // namespace brindle
