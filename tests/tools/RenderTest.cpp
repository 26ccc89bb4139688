// `brindle render` end to end: a generated file through the plug-in loaded by the command, the
// output's length, content and format, and clear failures that leave no partial output behind.

#include "tools/CliRunner.h"
#include "tools/brindle/AudioFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

namespace {

using brindle::cli::AudioData;
using brindle::cli::ReadAudioFile;
using brindle::cli::SampleFormat;
using brindle::cli::WriteAudioFile;

constexpr int kLag = 44;

// A stereo file of `frames` frames without long silences.
std::string makeInput(const std::string& name, int frames, int rate = 44100) {
    AudioData data;
    data.SampleRate = rate;
    data.Channels = 2;
    for (int i = 0; i < frames; ++i) {
        data.Interleaved.push_back(float(0.4 * std::sin(i * 0.05)));
        data.Interleaved.push_back(float(0.3 * std::sin(i * 0.013 + 1.0)));
    }
    const std::string path = TempPath(name);
    WriteAudioFile(path, data, SampleFormat::Float32);
    return path;
}

std::vector<std::string> renderArgs(std::vector<std::string> extra) {
    std::vector<std::string> args = {"render", "--plugin", BRINDLE_SO_PATH};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

TEST(Render, UnitsOffAtUnityGainGiveTheInputDelayedByOneMillisecond) {
    const std::string in = makeInput("unity_in.wav", 20000), out = TempPath("unity_out.wav");
    const TRun run = RunCli(renderArgs({"--set", "Volume=127", "--tail", "0.5", in, out}));
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const AudioData input = ReadAudioFile(in), output = ReadAudioFile(out);
    ASSERT_EQ(output.Frames(), input.Frames() + 22050);
    // Volume and pan ramp in over the first three milliseconds.
    for (long long i = 4 * kLag; i < input.Frames(); ++i)
        ASSERT_NEAR(output.Interleaved[std::size_t(2 * i)],
                    input.Interleaved[std::size_t(2 * (i - kLag))], 1e-6)
            << i;
    EXPECT_NE(run.Out.find("rendered 42050 frames"), std::string::npos) << run.Out;
}

TEST(Render, UnitsOnChangeTheSoundAndTheTailRingsOut) {
    const std::string in = makeInput("fx_in.flac", 22050), out = TempPath("fx_out.wav");
    const TRun run =
        RunCli(renderArgs({"--set", "FxPower=1", "--set", "Reverb On=1", "--set", "Reverb Time=300",
                           "--set-norm", "31=1", "--block", "300", "--tempo", "90", in, out}));
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const AudioData input = ReadAudioFile(in), output = ReadAudioFile(out);
    ASSERT_GT(output.Frames(), input.Frames()); // a tail followed
    ASSERT_LE(output.Frames(), input.Frames() + 30 * 44100);
    double difference = 0.0, tailEnergy = 0.0;
    for (long long i = 0; i < output.Frames(); ++i) {
        const float y = output.Interleaved[std::size_t(2 * i)];
        ASSERT_TRUE(std::isfinite(y));
        if (i >= kLag && i < input.Frames())
            difference += std::fabs(y - input.Interleaved[std::size_t(2 * (i - kLag))]);
        if (i >= input.Frames() + kLag)
            tailEnergy += double(y) * y;
    }
    EXPECT_GT(difference, 1.0);
    EXPECT_GT(tailEnergy, 0.0);
}

TEST(Render, TheDemoNeedsOnlyAnOutputPath) {
    const std::string out = TempPath("demo.aiff");
    const TRun run = RunCli(renderArgs({"--demo-seconds", "1", "--tail", "0.2", "--pcm24", out}));
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const AudioData output = ReadAudioFile(out);
    EXPECT_EQ(output.Frames(), 44100 + 8820);
    float peak = 0.0f;
    for (float y : output.Interleaved)
        peak = std::max(peak, std::fabs(y));
    EXPECT_GT(peak, 0.01f);
}

TEST(Render, FailuresSayWhyAndLeaveNoOutput) {
    const std::string in = makeInput("bad_in.wav", 1000);
    const std::string text = TempPath("not_audio.wav");
    std::ofstream(text) << "this is not audio";
    const std::string out = TempPath("bad_out.wav");
    struct Case {
        std::vector<std::string> args;
        const char* message;
        int exitCode;
    } cases[] = {
        {{TempPath("missing.wav"), out}, "no such file", 1},
        {{text, out}, "not a readable audio file", 1},
        {{"--set", "No Such Thing=1", in, out}, "unknown parameter", 1},
        {{"--set", "Reverb Time=5000", in, out}, "out of range", 1},
        {{"--set-norm", "23=1.5", in, out}, "out of the normalised range", 1},
        {{"--set", "Reverb Time", in, out}, "needs NAME=VALUE", 2},
        {{in, "/nonexistent-folder/out.wav"}, "cannot write", 1},
        {{in, TempPath("out.xyz")}, "unknown output format", 2},
        {{"--block", "0", in, out}, "--block", 2},
    };
    for (const Case& c : cases) {
        const TRun run = RunCli(renderArgs(c.args));
        SCOPED_TRACE(c.message);
        EXPECT_EQ(run.ExitCode, c.exitCode);
        EXPECT_NE(run.Err.find(c.message), std::string::npos) << run.Err;
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    // Nothing half-written is left beside the outputs either.
    for (const auto& entry : std::filesystem::directory_iterator(::testing::TempDir()))
        EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos)
            << entry.path();
}

} // namespace
