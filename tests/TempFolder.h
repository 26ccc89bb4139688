#pragma once
// The test program's own temporary folder: made on first use below $TMPDIR (or /tmp), removed
// with everything in it when the program exits. Every file a test writes goes below it, and so
// does BRINDLE_HOME (TestHome.cpp), so tests never touch the user's files nor each other's.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace brindle::test {

class TTempFolder {
public:
    // The folder, ending in '/'.
    static const std::string& Path() {
        static TTempFolder folder;
        return folder.Folder;
    }

private:
    TTempFolder() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/brindle_test_XXXXXX";
        if (!mkdtemp(pattern.data()))
            std::abort();
        Folder = pattern + "/";
    }
    ~TTempFolder() {
        std::error_code error;
        std::filesystem::remove_all(Folder, error);
    }
    std::string Folder;
};

// Path of a file named Name in the test program's temporary folder.
inline std::string TempPath(const std::string& Name) {
    return TTempFolder::Path() + Name;
}

} // namespace brindle::test
