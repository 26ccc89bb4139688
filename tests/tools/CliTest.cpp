// The `brindle` command run as a subprocess: the info, params and help verbs on the built
// plug-in, and clear failures on bad input.

#include "tools/CliRunner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <dlfcn.h>
#include <fstream>
#include <link.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// Path of a shared library of the system that is certainly not a plug-in.
std::string SystemLibraryPath() {
    void* handle = dlopen("libm.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        handle = dlopen("libm.so.6", RTLD_NOW);
    link_map* map = nullptr;
    if (!handle || dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map)
        return "";
    return map->l_name;
}

// The value printed after the field name on the line that starts with it.
std::string FieldValue(const std::string& out, const std::string& field) {
    for (const std::string& line : Lines(out)) {
        if (line.rfind(field + " ", 0) != 0)
            continue;
        const std::size_t value = line.find_first_not_of(' ', field.size());
        return value == std::string::npos ? "" : line.substr(value);
    }
    return "<missing>";
}

TEST(Cli, InfoPrintsTheRecordIdentityAndCapabilities) {
    const TRun run = RunCli({"info", BRINDLE_SO_PATH});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    const struct {
        const char* Field;
        const char* Value;
    } expected[] = {
        {"entry", "VSTPluginMain"},
        {"magic", "VstP (1450406992)"},
        {"unique ID", "BRDL (1112687692)"},
        {"version", "1"},
        {"flags", "0x31 HasEditor CanReplacing ProgramChunks"},
        {"programs", "128"},
        {"parameters", "327"},
        {"inputs", "2"},
        {"outputs", "2"},
        {"initial delay", "44"},
        {"io ratio", "0x00000001"},
        {"effect name", "Brindle V 1.01"},
        {"vendor", "Zentrope"},
        {"product", "Brindle V 1.01"},
        {"vendor version", "1"},
        {"VST version", "2100"},
        {"category", "0"},
        {"canDo receiveVstEvents", "1"},
        {"canDo receiveVstMidiEvent", "1"},
        {"canDo sendVstEvents", "-1"},
        {"canDo offline", "-1"},
    };
    for (const auto& e : expected)
        EXPECT_EQ(FieldValue(run.Out, e.Field), e.Value) << e.Field;
}

TEST(Cli, ParamsPrintsEveryParameter) {
    const TRun run = RunCli({"params", BRINDLE_SO_PATH});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const auto lines = Lines(run.Out);
    ASSERT_EQ(lines.size(), 1u + 327u);
    EXPECT_NE(lines[0].find("index"), std::string::npos);
    EXPECT_NE(lines[1].find("    0  Volume"), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find("0.708661"), std::string::npos) << lines[1]; // 90 / 127
    EXPECT_NE(lines[2].find("Pan"), std::string::npos);
    EXPECT_NE(lines[2].find("0.500000"), std::string::npos);
    EXPECT_NE(lines[3].find("Mute"), std::string::npos);
    EXPECT_NE(lines[3].find("Off"), std::string::npos);
    EXPECT_EQ(lines.back().rfind("  326  ", 0), 0u) << lines.back();
}

TEST(Cli, HelpExplainsEveryVerbAndOption) {
    const TRun overview = RunCli({"--help"});
    EXPECT_EQ(overview.ExitCode, 0);
    for (const char* word : {"info", "params", "help", "--sample-rate", "--block-size",
                             "--host-version", "Exit status"})
        EXPECT_NE(overview.Out.find(word), std::string::npos) << word;
    for (const char* verb : {"info", "params", "help"}) {
        const TRun help = RunCli({"help", verb});
        EXPECT_EQ(help.ExitCode, 0) << verb;
        EXPECT_NE(help.Out.find(std::string("brindle ") + verb), std::string::npos) << help.Out;
    }
    const TRun verbHelp = RunCli({"params", "--help"});
    EXPECT_EQ(verbHelp.ExitCode, 0);
    EXPECT_NE(verbHelp.Out.find("Usage: brindle params"), std::string::npos);
}

TEST(Cli, UsageErrors) {
    struct {
        std::vector<std::string> Args;
        const char* Message;
    } cases[] = {
        {{}, "Usage"},
        {{"frobnicate"}, "unknown verb 'frobnicate'"},
        {{"info"}, "missing argument"},
        {{"info", "a.so", "b.so"}, "too many arguments"},
        {{"info", "--bogus", BRINDLE_SO_PATH}, "unknown option '--bogus'"},
        {{"info", "--host-version"}, "--host-version needs a number"},
        {{"help", "frobnicate"}, "unknown verb"},
    };
    for (const auto& c : cases) {
        const TRun run = RunCli(c.Args);
        EXPECT_EQ(run.ExitCode, 2) << c.Message;
        EXPECT_NE(run.Err.find(c.Message), std::string::npos) << run.Err;
    }
}

struct TBadInput {
    const char* Name;
    std::string Path;
    std::vector<std::string> Extra;
    const char* Reason;
};

TEST(Cli, BadInputGivesOneClearLineAndFailure) {
    const std::string text = TempPath("notes.so");
    std::ofstream(text) << "this is a text file, not a library\n";
    const std::string system = SystemLibraryPath();
    ASSERT_FALSE(system.empty());

    const TBadInput cases[] = {
        {"missing file", TempPath("missing.so"), {}, "No such file or directory"},
        {"folder", ::testing::TempDir(), {}, "not a regular file"},
        {"text file", text, {}, "not a loadable library"},
        {"system library", system, {}, "not a VST 2.x plug-in"},
        {"refused host", BRINDLE_SO_PATH, {"--host-version", "0"}, "returned no effect"},
    };
    for (const auto& c : cases) {
        for (const char* verb : {"info", "params"}) {
            std::vector<std::string> args{verb};
            args.insert(args.end(), c.Extra.begin(), c.Extra.end());
            args.push_back(c.Path);
            const TRun run = RunCli(args);
            EXPECT_EQ(run.ExitCode, 1) << c.Name << " " << verb << "\n" << run.Err;
            EXPECT_EQ(run.Out, "") << c.Name;
            EXPECT_NE(run.Err.find(c.Reason), std::string::npos) << c.Name << ": " << run.Err;
            EXPECT_NE(run.Err.find(c.Path), std::string::npos) << c.Name << ": " << run.Err;
            EXPECT_EQ(Lines(run.Err).size(), 1u) << run.Err;
        }
    }
    std::remove(text.c_str());
}

} // namespace
