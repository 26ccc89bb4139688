#pragma once
// Runs the built `brindle` command as a subprocess and collects its exit code and output. Every
// file a test makes lives in the test program's temporary folder (TempFolder.h); the command's
// BRINDLE_HOME points into it too.

#include "TempFolder.h"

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

using brindle::test::TempPath;
using brindle::test::TTempFolder;

struct TRun {
    int ExitCode = -1;
    std::string Out;
    std::string Err;
};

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

// Appends a blank and Arg quoted for the shell (appending, as GCC 12 warns falsely about
// "literal" + std::string&& at -O2).
inline void AddArgument(std::string& command, const std::string& arg) {
    command += ' ';
    command += Quote(arg);
}

// Runs Program (the built command unless given) with Args; Environment holds NAME=VALUE
// settings for the child only.
inline TRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                       const std::vector<std::string>& environment = {}) {
    const std::string out = TempPath("run.out"), err = TempPath("run.err");
    std::string command = "env";
    AddArgument(command, "BRINDLE_HOME=" + TempPath("home"));
    for (const auto& setting : environment)
        AddArgument(command, setting);
    AddArgument(command, program);
    for (const auto& arg : args)
        AddArgument(command, arg);
    command += " >";
    command += Quote(out);
    command += " 2>";
    command += Quote(err);
    command += " </dev/null";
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
