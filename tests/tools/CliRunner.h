#pragma once
// Runs the built `brindle` command as a subprocess and collects its exit code and output. Every
// file a test makes lives in one temporary folder of the test program, removed when it ends;
// the command's BRINDLE_HOME points into it too.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct TRun {
    int ExitCode = -1;
    std::string Out;
    std::string Err;
};

// The test program's own temporary folder: made on first use below $TMPDIR (or /tmp), removed
// with everything in it when the program exits.
class TTempFolder {
public:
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

inline std::string TempPath(const std::string& name) {
    return TTempFolder::Path() + name;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

inline std::string Quote(const std::string& arg) {
    std::string quoted = "'";
    for (char c : arg)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Runs Program (the built command unless given) with Args; Environment holds NAME=VALUE
// settings for the child only.
inline TRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                       const std::vector<std::string>& environment = {}) {
    const std::string out = TempPath("run.out"), err = TempPath("run.err");
    std::string command = "env BRINDLE_HOME=" + Quote(TempPath("home"));
    for (const auto& setting : environment)
        command += " " + Quote(setting);
    command += " " + Quote(program);
    for (const auto& arg : args)
        command += " " + Quote(arg);
    command += " >" + Quote(out) + " 2>" + Quote(err) + " </dev/null";
    const int status = std::system(command.c_str());
    TRun run;
    run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.Out = ReadFile(out);
    run.Err = ReadFile(err);
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return run;
}

inline TRun RunCli(const std::vector<std::string>& args,
                   const std::vector<std::string>& environment = {}) {
    return RunProgram(BRINDLE_CLI_PATH, args, environment);
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

} // namespace
