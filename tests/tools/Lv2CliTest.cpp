// The `brindle` command with brindle.lv2: render, info and params load it through the LV2
// interface alone (by its bundle or by its URI on the LV2 path), render writes exactly the
// samples the VST 2.x build gives, lilv is opened for the LV2 host alone, and lv2apply, LV2's
// own command-line host, renders exactly what `brindle render` renders with the same settings.

#include "CliRunner.h"
#include "FormatRenders.h"
#include "tools/brindle/AudioFile.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using brindle::cli::AudioData;
using brindle::cli::ReadAudioFile;

constexpr const char* kUri = "urn:zentrope:brindle";

// An LV2 search path holding the bundle alone.
std::string Lv2Path() {
    const std::string folder = TempPath("lv2path");
    std::filesystem::create_directories(folder);
    const std::string link = folder + "/brindle.lv2";
    if (!std::filesystem::exists(link))
        std::filesystem::create_directory_symlink(BRINDLE_LV2_PATH, link);
    return "LV2_PATH=" + folder;
}

TEST(Lv2Cli, RenderWritesTheSameSamplesAsTheVstBuild) {
    ExpectRendersLikeTheVstBuild(BRINDLE_LV2_PATH, "LV2");
}

TEST(Lv2Cli, TheUriOnTheLv2PathLoadsTheSameBundle) {
    const std::string files[2] = {TempPath("lv2_bundle.wav"), TempPath("lv2_uri.wav")};
    const std::string plugins[2] = {BRINDLE_LV2_PATH, kUri};
    for (int i = 0; i < 2; ++i) {
        const TRun run = RunCli({"render", "--plugin", plugins[i], "--demo-seconds", "0.5", "--set",
                                 "FxPower=On", "--set", "ChrsOn=On", files[i]},
                                {Lv2Path()});
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
    }
    const AudioData bundle = ReadAudioFile(files[0]), uri = ReadAudioFile(files[1]);
    ASSERT_EQ(bundle.Interleaved.size(), uri.Interleaved.size());
    EXPECT_EQ(bundle.Interleaved, uri.Interleaved);
    // A URI nobody installed is one line naming it.
    const TRun missing = RunCli({"info", "urn:zentrope:no-such-plugin"}, {Lv2Path()});
    EXPECT_NE(missing.ExitCode, 0);
    EXPECT_NE(missing.Err.find("no LV2 plug-in with this URI"), std::string::npos) << missing.Err;
    EXPECT_EQ(Lines(missing.Err).size(), 1u) << missing.Err;
}

TEST(Lv2Cli, InfoShowsTheLv2Identity) {
    const TRun run = RunCli({"info", BRINDLE_LV2_PATH});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    for (const char* field :
         {"uri                         urn:zentrope:brindle", "name                        Brindle",
          "parameters                  322", "outputs                     2",
          "MIDI input                  yes", "editor                      yes"})
        EXPECT_NE(run.Out.find(field), std::string::npos) << field << " in\n" << run.Out;
}

// lilv is opened when the command first hosts an LV2 plug-in. A library in its place without its
// functions (the stand-in VST plug-in) fails the LV2 host in one line and leaves the VST host be.
TEST(Lv2Cli, TheLv2HostOpensLilvAndSaysSoWhenItCannot) {
    const TRun loaded = RunCli({"info", BRINDLE_LV2_PATH}, {"LD_DEBUG=libs"});
    ASSERT_EQ(loaded.ExitCode, 0) << loaded.Err;
    EXPECT_NE(loaded.Err.find("liblilv-0.so.0"), std::string::npos);

    const std::string folder = TempPath("stand_in_lilv");
    std::filesystem::create_directories(folder);
    const std::string standIn = folder + "/liblilv-0.so.0";
    if (!std::filesystem::exists(standIn))
        std::filesystem::create_symlink(BRINDLE_FAULTY_PLUGIN_PATH, standIn);
    const std::string libraryPath = "LD_LIBRARY_PATH=" + folder;
    const TRun missing = RunCli({"info", BRINDLE_LV2_PATH}, {libraryPath});
    EXPECT_NE(missing.ExitCode, 0);
    ASSERT_EQ(Lines(missing.Err).size(), 1u) << missing.Err;
    EXPECT_NE(missing.Err.find("cannot load liblilv-0.so.0 (the LV2 host needs it): "),
              std::string::npos)
        << missing.Err;
    EXPECT_NE(missing.Err.find("undefined symbol: lilv_"), std::string::npos) << missing.Err;
    const TRun vst = RunCli({"info", BRINDLE_SO_PATH}, {libraryPath});
    EXPECT_EQ(vst.ExitCode, 0) << vst.Err;
}

TEST(Lv2Cli, ParamsListsTheVstParameterNamesButTheReservedOnes) {
    const TRun vst = RunCli({"params", BRINDLE_SO_PATH});
    const TRun lv2 = RunCli({"params", BRINDLE_LV2_PATH});
    ASSERT_EQ(vst.ExitCode, 0) << vst.Err;
    ASSERT_EQ(lv2.ExitCode, 0) << lv2.Err;
    // The name column (LV2 has no display texts of its own beyond the choices).
    const auto names = [](const std::string& out, bool skipReserved) {
        std::vector<std::string> list;
        for (const std::string& line : Lines(out))
            if (line.size() > 37 && !(skipReserved && line.find(" Rsvd ") != std::string::npos))
                list.push_back(line.substr(7, 30));
        return list;
    };
    EXPECT_EQ(names(lv2.Out, false), names(vst.Out, true));
    const TRun one =
        RunCli({"params", BRINDLE_LV2_PATH, "--set", "Reverb Mode=Big2", "Reverb Mode"});
    ASSERT_EQ(one.ExitCode, 0) << one.Err;
    EXPECT_NE(one.Out.find("Big2"), std::string::npos) << one.Out;
}

// lv2apply with -c SYMBOL VALUE against brindle render --set NAME=VALUE over the same float
// file, latency left in (lv2apply keeps it); lv2apply offers the plug-in no features at all.
TEST(Lv2Cli, Lv2applyRendersWhatRenderRendersWithTheSameSettings) {
    struct TCase {
        const char* Name;
        std::vector<std::pair<std::string, std::string>> Settings; // symbol or name, value
    };
    const std::vector<TCase> cases = {
        {"defaults", {}},
        {"reverb",
         {{"FxPower", "1"}, {"Reverb On", "1"}, {"Reverb Mix", "120"}, {"Reverb Mode", "3"}}},
        {"delay and chorus, quieter",
         {{"FxPower", "1"}, {"DlyOn", "1"}, {"DlyLFBK", "90"}, {"ChrsOn", "1"}, {"Volume", "70"}}},
        {"bypassed", {{"FxPower", "1"}, {"Reverb On", "1"}, {"Bypass", "1"}}},
    };
    // A second of two saws, as 32-bit float.
    const std::string input = TempPath("lv2apply_in.wav");
    const TRun made = RunCli({"render", "--plugin", BRINDLE_SO_PATH, "--demo-seconds", "1", "--set",
                              "Volume=127", "--bits", "32f", input});
    ASSERT_EQ(made.ExitCode, 0) << made.Err;
    const std::string runtime =
        std::string(BRINDLE_SOURCE_DIR) + "/tests/lv2/with_plugin_runtime.sh";
    const std::string binary = std::string(BRINDLE_LV2_PATH) + "/brindle.so";
    int number = 0;
    for (const TCase& c : cases) {
        const std::string ours = TempPath("lv2apply_ours_" + std::to_string(number) + ".wav");
        const std::string theirs = TempPath("lv2apply_theirs_" + std::to_string(number) + ".wav");
        std::vector<std::string> render = {
            "render", "--plugin", BRINDLE_LV2_PATH, "--no-latency-compensation",
            "--tail", "0",        "--bits",         "32f"};
        std::vector<std::string> apply = {binary, "lv2apply", "-i", input, "-o", theirs};
        for (const auto& [name, value] : c.Settings) {
            render.insert(render.end(), {"--set", name + "=" + value});
            std::string symbol;
            for (char ch : name)
                symbol += ch == ' ' ? '_' : char(std::tolower(static_cast<unsigned char>(ch)));
            apply.insert(apply.end(), {"-c", symbol, value});
        }
        render.insert(render.end(), {input, ours});
        apply.push_back(kUri);
        const TRun first = RunCli(render);
        ASSERT_EQ(first.ExitCode, 0) << c.Name << ": " << first.Err;
        const TRun second = RunProgram(runtime, apply, {Lv2Path()});
        if (second.ExitCode == 127 || second.Err.find("lv2apply: not found") != std::string::npos)
            GTEST_SKIP() << "lv2apply is not installed";
        ASSERT_EQ(second.ExitCode, 0) << c.Name << ": " << second.Err;
        const AudioData a = ReadAudioFile(ours), b = ReadAudioFile(theirs);
        ASSERT_GT(a.Interleaved.size(), 40000u) << c.Name;
        ASSERT_EQ(a.Interleaved.size(), b.Interleaved.size()) << c.Name;
        EXPECT_EQ(std::memcmp(a.Interleaved.data(), b.Interleaved.data(),
                              a.Interleaved.size() * sizeof(float)),
                  0)
            << c.Name << ": lv2apply renders otherwise";
        ++number;
    }
}

} // namespace
