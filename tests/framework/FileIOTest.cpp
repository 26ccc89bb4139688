// The safe file writer: every failure names the file and the system's reason, leaves the file
// that was there as it was and leaves no temporary file behind.

#include "TempFolder.h"

#include "framework/FileIO.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace brindle {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> Bytes(const std::string& Text) {
    return {Text.begin(), Text.end()};
}

std::set<std::string> Entries(const std::string& Folder) {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(Folder))
        names.insert(entry.path().filename().string());
    return names;
}

// A fresh folder below the test program's temporary folder.
std::string Folder(const std::string& Name) {
    const std::string folder = test::TempPath(Name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

struct TFailureCase {
    const char* Name;
    // Prepares the folder; answers the path the write goes to.
    std::function<std::string(const std::string& Folder)> Prepare;
    bool Replace;
    int Errno; // the system's reason expected (0: none, as for an existing file)
};

const TFailureCase kFailures[] = {
    {"missing folder", [](const std::string& f) { return f + "no/such/folder/x.fxb"; }, true,
     ENOENT},
    {"target is a folder",
     [](const std::string& f) {
         fs::create_directories(f + "bank.fxb/inner");
         return f + "bank.fxb";
     },
     true, EISDIR},
    {"new file over an existing one",
     [](const std::string& f) {
         WriteFileAtomically(f + "kept.fxp", Bytes("old"));
         return f + "kept.fxp";
     },
     false, 0},
};

TEST(FileWriter, FailuresNameFileAndReasonAndLeaveTheFolderAsItWas) {
    for (const TFailureCase& c : kFailures) {
        SCOPED_TRACE(c.Name);
        const std::string folder = Folder("failures/");
        const std::string path = c.Prepare(folder);
        const std::set<std::string> before = Entries(folder);
        const bool existed = FileExists(path);
        try {
            if (c.Replace)
                WriteFileAtomically(path, Bytes("new"));
            else
                WriteNewFileAtomically(path, Bytes("new"));
            ADD_FAILURE() << "the write succeeded";
        } catch (const TFileError& error) {
            EXPECT_EQ(error.Path(), path);
            EXPECT_EQ(error.Reason(), c.Errno ? std::strerror(c.Errno) : "");
            EXPECT_EQ(std::string(error.what()).rfind(path + ": ", 0), 0u) << error.what();
            EXPECT_NE(std::string(error.what()).find(error.Reason()), std::string::npos);
        }
        EXPECT_EQ(Entries(folder), before);
        if (existed) {
            EXPECT_EQ(ReadFileBytes(path), Bytes("old"));
        }
    }
}

// Writes into a folder without write permission. Root writes anywhere, so the write runs in a
// child process that gives up root first; answers the child's exit status (0: every check held).
int WriteAsUnprivilegedUser(const std::string& Path) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(10);
        int status = 11;
        try {
            WriteFileAtomically(Path, Bytes("new"));
        } catch (const TFileError& error) {
            const bool named = error.Path() == Path && error.Reason() == std::strerror(EACCES) &&
                               std::string(error.what()).find(Path) == 0;
            status = named ? 0 : 12;
        }
        ::_exit(status); // no exit handlers: the temporary folder belongs to the parent
    }
    int status = -1;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(FileWriter, ReadOnlyFolderKeepsTheOldFile) {
    const std::string folder = Folder("read-only/");
    const std::string path = folder + "Bank.fxb";
    WriteFileAtomically(path, Bytes("old"));
    // The unprivileged child needs to pass through the folders above.
    ::chmod(test::TTempFolder::Path().c_str(), 0711);
    ::chmod(folder.c_str(), 0555);
    EXPECT_EQ(WriteAsUnprivilegedUser(path), 0)
        << "10: could not give up root, 11: the write succeeded, 12: the error did not name "
           "the file and the reason (Permission denied)";
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(ReadFileBytes(path), Bytes("old"));
    EXPECT_EQ(Entries(folder), std::set<std::string>{"Bank.fxb"});
}

TEST(FileWriter, ReplacesTheOldFileWhole) {
    const std::string folder = Folder("replace/");
    const std::string path = folder + "Bank.fxb";
    WriteFileAtomically(path, Bytes("a longer old file"));
    WriteFileAtomically(path, Bytes("new"));
    EXPECT_EQ(ReadFileBytes(path), Bytes("new"));
    EXPECT_EQ(Entries(folder), std::set<std::string>{"Bank.fxb"});
}

} // namespace
} // namespace brindle
