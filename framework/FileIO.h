#pragma once
// Whole-file reads and safe writes. A write goes to a temporary file in the target's folder,
// is flushed to disk and then renamed over the target, so a crash, a full disk or a failing
// folder never leaves a half-written file and the old file stays whole until the new one is
// complete.

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace brindle {

// A file that could not be read or written; what() is one line: the path, what failed and the
// system's reason ("PATH: write failed, the old file is unchanged (No space left on device)").
class TFileError : public std::runtime_error {
public:
    // Error: the errno value the system answered (0: none, Reason() is then empty).
    TFileError(const std::string& Path, const std::string& What, int Error);
    const std::string& Path() const { return FilePath; }
    // The system's own words for the failure (strerror), or "".
    const std::string& Reason() const { return SystemReason; }
    // "PATH: REASON", the one-line form the controller map commands show.
    std::string PathAndReason() const;

private:
    std::string FilePath, SystemReason;
};

// The file's bytes; throws TFileError when it cannot be read.
std::vector<std::uint8_t> ReadFileBytes(const std::string& Path);
// Path names a file that a write must not replace.
class TFileExists : public TFileError {
public:
    explicit TFileExists(const std::string& Path) : TFileError(Path, "exists", 0) {}
};

// A file made in Path's folder, without a name where the file system allows or else under a
// hidden temporary one, and moved into Path's place only when complete: dropped without Commit
// (a failure, an exception), it removes the temporary file and leaves any old file at Path as
// it was; an unnamed one also vanishes when the process dies. For writers that produce a file
// piece by piece.
class TAtomicFile {
public:
    // Creates the temporary file; throws TFileError ("PATH: cannot create a file in FOLDER").
    explicit TAtomicFile(const std::string& Path);
    ~TAtomicFile();
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;

    // Writes all of Data at Offset (short writes retried); 0, else the errno value of the failure
    // (ENOSPC where the system wrote nothing without saying why).
    int WriteAt(std::span<const std::uint8_t> Data, std::uint64_t Offset);
    // Reads up to Data.size() bytes at Offset; the number read, or -1 with errno set.
    long long ReadAt(std::span<std::uint8_t> Data, std::uint64_t Offset);
    // Starts the disk's writeback of what was written since the last call, without waiting for
    // it, so that Commit's flush finds less left to do. Only a hint: Commit still flushes all.
    void StartWriteback();
    // Removes the temporary file and throws TFileError(Path, What, Error).
    [[noreturn]] void Fail(const std::string& What, int Error);
    // Flushes the file to disk and moves it into place: over an existing file when Replace,
    // else only where none is (TFileExists). Throws TFileError, the temporary file removed.
    void Commit(bool Replace);

private:
    void Discard();
    // Links the unnamed file under a fresh hidden name in Folder (Temp); 0 or the errno value.
    int NameUnnamed();

    std::string Target, Folder;
    std::string Hidden; // Folder/.NAME. : the start of the temporary names
    std::string Temp;   // the temporary file's name; empty while it has none
    int Descriptor = -1;
    // Bytes: the end of what was written, and the start of what StartWriteback has not sent.
    std::uint64_t WrittenEnd = 0, WritebackStart = 0;
};

// Replaces (or creates) Path with Data; throws TFileError and leaves any old file unchanged.
void WriteFileAtomically(const std::string& Path, std::span<const std::uint8_t> Data);
// Creates Path with Data, never over an existing file (TFileExists then).
void WriteNewFileAtomically(const std::string& Path, std::span<const std::uint8_t> Data);
bool FileExists(const std::string& Path);
// Creates the folder and its missing parents; false when it cannot.
bool MakeFolders(const std::string& Path);
// The file name without folder and extension.
std::string FileBaseName(const std::string& Path);
// The extension with its dot, lower-cased ("" when there is none).
std::string FileExtensionLower(const std::string& Path);

} // namespace brindle
