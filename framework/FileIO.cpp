/*
 * Reads whole files, and writes them so that a reader sees either the old file or the complete new
 * one. TAtomicFile writes into a temporary file in the target's folder, unnamed via O_TMPFILE
 * where possible and otherwise under a hidden mkstemp name. Commit flushes it, gives it a name,
 * renames it over or beside the target and flushes the folder. Failures in opening, writing and
 * committing throw TFileError, or TFileExists when a new file would take an existing name, after
 * removing the temporary. The remaining helpers wrap stat and std::filesystem for path queries.
 */
#include "framework/FileIO.h"

#include "framework/ByteStream.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace brindle {

namespace {

// An error code of 0 gives empty text, so Message leaves out the parentheses.
std::string ErrnoText(int Error) {
    return Error ? std::strerror(Error) : std::string();
}

std::string Message(const std::string& Path, const std::string& What, int Error) {
    return Error ? Path + ": " + What + " (" + ErrnoText(Error) + ")" : Path + ": " + What;
}

[[noreturn]] void Fail(const std::string& path, const std::string& what, int error) {
    throw TFileError(path, what, error);
}

} // namespace

TFileError::TFileError(const std::string& Path, const std::string& What, int Error)
    : std::runtime_error(Message(Path, What, Error)), FilePath(Path),
      SystemReason(ErrnoText(Error)) {}

// With a system reason the result is "path: reason" and What is dropped; without one it is the
// full message.
std::string TFileError::PathAndReason() const {
    return SystemReason.empty() ? what() : FilePath + ": " + SystemReason;
}

std::vector<std::uint8_t> ReadFileBytes(const std::string& Path) {
    const int fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        Fail(Path, "cannot open", errno);
    // Opening a directory read-only succeeds but fails the S_ISREG test. When errno then holds no
    // code, EISDIR is reported.
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int error = errno ? errno : EISDIR;
        ::close(fd);
        Fail(Path, "not a readable file", error);
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[65536];
    while (true) {
        // The file is read in 64 KiB chunks until read returns 0; an interrupted read is retried.
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            Fail(Path, "read failed", error);
        }
        if (n == 0)
            break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    ::close(fd);
    return bytes;
}

namespace {

// Moves the finished temporary file into Path's place: over an existing file when Replace, else
// only where no file is (atomically where the file system can, else checked just before).
void MoveIntoPlace(const std::string& Temp, const std::string& Path, bool Replace) {
    // With Replace, a plain rename atomically swaps the file. RENAME_NOREPLACE fails with EEXIST
    // when the name is taken, and EINVAL leads to the lstat check and a plain rename.
    int result = -1;
    if (Replace) {
        result = ::rename(Temp.c_str(), Path.c_str());
    } else {
        result = ::renameat2(AT_FDCWD, Temp.c_str(), AT_FDCWD, Path.c_str(), RENAME_NOREPLACE);
        if (result != 0 && errno == EINVAL) {
            struct stat info {};
            if (::lstat(Path.c_str(), &info) == 0)
                errno = EEXIST;
            else
                result = ::rename(Temp.c_str(), Path.c_str());
        }
    }
    if (result == 0)
        return;
    // errno is saved before unlink can overwrite it.
    const int error = errno;
    ::unlink(Temp.c_str());
    if (error == EEXIST)
        throw TFileExists(Path);
    Fail(Path, "cannot replace the file, the old file is unchanged", error);
}

void WriteSafely(const std::string& Path, std::span<const std::uint8_t> Data, bool Replace) {
    // If anything below throws, the destructor of file discards the temporary.
    TAtomicFile file(Path);
    if (const int error = file.WriteAt(Data, 0))
        file.Fail("write failed, the old file is unchanged", error);
    file.Commit(Replace);
}

} // namespace

TAtomicFile::TAtomicFile(const std::string& Path) : Target(Path) {
    const std::filesystem::path target(Path);
    // Example: "presets/a.fxb" gives Folder "presets" and Hidden "presets/.a.fxb.", and "a.fxb"
    // gives "." and "./.a.fxb.".
    Folder = target.has_parent_path() ? target.parent_path().string() : std::string(".");
    Hidden = Folder + "/." + target.filename().string() + ".";
    // Unnamed where the file system allows (and /proc can name it later): a process that dies
    // before Commit, in a crash or at an interrupt, leaves nothing behind. Named otherwise.
    if (::access("/proc/self/fd", F_OK) == 0)
        Descriptor = ::open(Folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (Descriptor >= 0)
        return;
    // mkstemp replaces the XXXXXX in place and creates the file exclusively with mode 0600.
    Temp = Hidden + "XXXXXX";
    Descriptor = ::mkstemp(Temp.data());
    if (Descriptor < 0)
        brindle::Fail(Path, "cannot create a file in " + Folder, errno);
}

// Names the O_TMPFILE file by hard-linking its /proc entry. AT_SYMLINK_FOLLOW makes the link point
// to the open file, not to the /proc symlink. Names take the form <Hidden><pid>-<n>, with n from 0
// to 99 tried while names are taken. The result is 0 or an errno code.
int TAtomicFile::NameUnnamed() {
    const std::string self = "/proc/self/fd/" + std::to_string(Descriptor);
    const std::string stem = Hidden + std::to_string(::getpid()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = stem + std::to_string(attempt);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            Temp = std::move(name);
            return 0;
        }
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

TAtomicFile::~TAtomicFile() {
    Discard();
}

// An unnamed file vanishes on close; a named one is unlinked. Setting Descriptor to -1 makes later
// calls do nothing, including the destructor's call after Commit or Fail.
void TAtomicFile::Discard() {
    if (Descriptor < 0)
        return;
    ::close(Descriptor);
    if (!Temp.empty())
        ::unlink(Temp.c_str());
    Descriptor = -1;
}

// Returns 0 or an errno code. A pwrite that writes 0 bytes is reported as ENOSPC instead of
// looping forever. WrittenEnd records the highest end written so far.
int TAtomicFile::WriteAt(std::span<const std::uint8_t> Data, std::uint64_t Offset) {
    std::size_t done = 0;
    while (done < Data.size()) {
        const ssize_t n =
            ::pwrite(Descriptor, Data.data() + done, Data.size() - done, off_t(Offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : ENOSPC;
        done += std::size_t(n);
    }
    WrittenEnd = std::max<std::uint64_t>(WrittenEnd, Offset + Data.size());
    return 0;
}

// Starts asynchronous writeback of the bytes written since the last call, without waiting for it.
// Durability still comes from the fsync in Commit.
void TAtomicFile::StartWriteback() {
    if (Descriptor < 0 || WrittenEnd <= WritebackStart)
        return;
    ::sync_file_range(Descriptor, off_t(WritebackStart), off_t(WrittenEnd - WritebackStart),
                      SYNC_FILE_RANGE_WRITE);
    WritebackStart = WrittenEnd;
}

// Returns the byte count, which may be short, or -1 on error; only EINTR is retried.
long long TAtomicFile::ReadAt(std::span<std::uint8_t> Data, std::uint64_t Offset) {
    while (true) {
        const ssize_t n = ::pread(Descriptor, Data.data(), Data.size(), off_t(Offset));
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

// Discard runs first so the temporary is removed before the exception leaves.
void TAtomicFile::Fail(const std::string& What, int Error) {
    Discard();
    brindle::Fail(Target, What, Error);
}

void TAtomicFile::Commit(bool Replace) {
    // Readable by the user's other programs, like a file made by any editor.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(Descriptor, 0666 & ~mask);
    // The contents reach the disk before the file gets its final name, so a crash cannot leave a
    // partly written file under the target's name.
    if (::fsync(Descriptor) != 0)
        Fail("flush to disk failed, the old file is unchanged", errno);
    if (Temp.empty())
        if (const int error = NameUnnamed())
            Fail("cannot replace the file, the old file is unchanged", error);
    // close can report write errors that surfaced late, so its result is checked and the named
    // temporary removed.
    const int closed = ::close(Descriptor);
    Descriptor = -1;
    if (closed != 0) {
        const int error = errno;
        ::unlink(Temp.c_str());
        brindle::Fail(Target, "write failed, the old file is unchanged", error);
    }
    MoveIntoPlace(Temp, Target, Replace);
    // The rename itself reaches the disk with the folder's entry.
    if (const int dir = ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

void WriteFileAtomically(const std::string& Path, std::span<const std::uint8_t> Data) {
    WriteSafely(Path, Data, true);
}

void WriteNewFileAtomically(const std::string& Path, std::span<const std::uint8_t> Data) {
    WriteSafely(Path, Data, false);
}

bool FileExists(const std::string& Path) {
    struct stat info {};
    // Only regular files count, and an empty path answers false.
    return !Path.empty() && ::stat(Path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool MakeFolders(const std::string& Path) {
    std::error_code ec;
    std::filesystem::create_directories(Path, ec);
    // Errors are swallowed into ec; the answer is true also when the folder already existed.
    return std::filesystem::is_directory(Path, ec);
}

std::string FileBaseName(const std::string& Path) {
    // Example: "dir/a.fxb" gives "a".
    return std::filesystem::path(Path).stem().string();
}

std::string FileExtensionLower(const std::string& Path) {
    // The dot is kept: "A.FXB" gives ".fxb", and a name without an extension gives "".
    return LowerCase(std::filesystem::path(Path).extension().string());
}

} // namespace brindle
