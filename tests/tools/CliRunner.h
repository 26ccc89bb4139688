#pragma once
// Runs the built `brindle` command as a subprocess and collects its exit code and output.

#include <gtest/gtest.h>

#include <cstdlib>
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

inline std::string ReadFile(const std::string& path) {
    std::ifstream file(path);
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

inline std::string TempPath(const std::string& name) {
    return ::testing::TempDir() + "brindle_cli_" + std::to_string(getpid()) + "_" + name;
}

inline TRun RunCli(const std::vector<std::string>& args) {
    const std::string out = TempPath("out"), err = TempPath("err");
    std::string command = Quote(BRINDLE_CLI_PATH);
    for (const auto& arg : args)
        command += " " + Quote(arg);
    command += " >" + Quote(out) + " 2>" + Quote(err) + " </dev/null";
    const int status = std::system(command.c_str());
    TRun run;
    run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.Out = ReadFile(out);
    run.Err = ReadFile(err);
    std::remove(out.c_str());
    std::remove(err.c_str());
    return run;
}

} // namespace
