// The `brindle` command with brindle.clap: render, info and params load it through the CLAP
// interface alone, and render writes exactly the samples the VST 2.x build gives, for a table of
// settings, block sizes, controllers and a MIDI file. The verbs only the VST 2.x interface serves
// refuse a .clap in one line.

#include "CliRunner.h"
#include "FormatRenders.h"
#include "tools/brindle/AudioFile.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using brindle::cli::AudioData;
using brindle::cli::ReadAudioFile;

TEST(ClapCli, RenderWritesTheSameSamplesAsTheVstBuild) {
    ExpectRendersLikeTheVstBuild(BRINDLE_CLAP_PATH, "CLAP");
}

TEST(ClapCli, InfoShowsTheClapIdentity) {
    const TRun run = RunCli({"info", BRINDLE_CLAP_PATH});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    for (const char* field : {"entry                       clap_entry",
                              "id                          net.zentrope.brindle",
                              "features                    audio-effect, stereo, multi-effects",
                              "outputs                     2", "note inputs                 1",
                              "editor                      yes"})
        EXPECT_NE(run.Out.find(field), std::string::npos) << field << " in\n" << run.Out;
}

// A params line without its index column.
std::string WithoutIndex(const std::string& line) {
    const std::size_t start = line.find_first_not_of(' ');
    const std::size_t name = line.find(' ', start);
    return name == std::string::npos ? line : line.substr(name);
}

TEST(ClapCli, ParamsListsTheVstParametersButTheReservedOnes) {
    const TRun vst = RunCli({"params", BRINDLE_SO_PATH});
    const TRun clap = RunCli({"params", BRINDLE_CLAP_PATH});
    ASSERT_EQ(vst.ExitCode, 0) << vst.Err;
    ASSERT_EQ(clap.ExitCode, 0) << clap.Err;
    std::vector<std::string> expected;
    for (const std::string& line : Lines(vst.Out))
        if (line.find(" Rsvd ") == std::string::npos)
            expected.push_back(WithoutIndex(line));
    std::vector<std::string> listed;
    for (const std::string& line : Lines(clap.Out))
        listed.push_back(WithoutIndex(line));
    EXPECT_GT(listed.size(), 300u);
    EXPECT_EQ(listed, expected);
    // One parameter by name, with a value set as render sets it.
    const TRun one =
        RunCli({"params", BRINDLE_CLAP_PATH, "--set", "Reverb Mode=Big2", "Reverb Mode"});
    ASSERT_EQ(one.ExitCode, 0) << one.Err;
    EXPECT_NE(one.Out.find("Big2"), std::string::npos) << one.Out;
}

TEST(ClapCli, VerbsOfTheVstInterfaceRefuseAClapInOneLine) {
    const std::string bank = TempPath("clap_refused.fxb");
    const std::vector<std::vector<std::string>> lines = {
        {"render", "--plugin", BRINDLE_CLAP_PATH, "--fxp", TempPath("x.fxp"),
         TempPath("clap_refused.wav")},
        {"render", "--plugin", BRINDLE_CLAP_PATH, "--program", "3", "--demo-seconds", "0.1",
         TempPath("clap_refused.wav")},
        {"bank", "export", "--plugin", BRINDLE_CLAP_PATH, bank},
        {"snapshot", "--plugin", BRINDLE_CLAP_PATH, TempPath("clap_refused.png")},
    };
    for (const auto& args : lines) {
        const TRun run = RunCli(args);
        EXPECT_NE(run.ExitCode, 0) << args[0];
        EXPECT_NE(run.Err.find("VST 2.x"), std::string::npos) << args[0] << ": " << run.Err;
        EXPECT_EQ(Lines(run.Err).size(), 1u) << run.Err;
    }
    EXPECT_FALSE(std::filesystem::exists(TempPath("clap_refused.wav")));
}

} // namespace
