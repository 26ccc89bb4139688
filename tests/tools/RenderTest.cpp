// `brindle render` end to end: a generated file through the plug-in loaded by the command, the
// output's length, content and format, clear failures that leave no partial output behind,
// files the command must never replace, settings in the display's words, the warnings, and MIDI
// from a generated MIDI file and from the command line.

#include "midimap/MapBlock.h"
#include "tools/CliRunner.h"
#include "tools/brindle/AudioFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using brindle::cli::AudioData;
using brindle::cli::ReadAudioFile;
using brindle::cli::SampleFormat;
using brindle::cli::WriteAudioFile;

// The latency the plug-in reports at 44100 Hz (one millisecond), which render compensates
// unless told not to.
constexpr int kLag = 44;

// A stereo file of `frames` frames without long silences.
std::string makeInput(const std::string& name, int frames, int rate = 44100) {
    AudioData data;
    data.SampleRate = rate;
    data.Channels = 2;
    // Left and right use different frequencies and a phase offset. This keeps a test that compares
    // one side from passing on the other's data. Peaks of 0.4 and 0.3 stay well under full scale.
    for (int i = 0; i < frames; ++i) {
        data.Interleaved.push_back(float(0.4 * std::sin(i * 0.05)));
        data.Interleaved.push_back(float(0.3 * std::sin(i * 0.013 + 1.0)));
    }
    const std::string path = TempPath(name);
    // The tests read this file back with ReadAudioFile instead of recomputing the sines, so they
    // compare against the samples the file really holds.
    WriteAudioFile(path, data, SampleFormat::Float32);
    return path;
}

// Every command line starts with the subcommand and the plug-in path, so each case lists only its
// own options and files. The extra arguments are appended in order, and the cases put the input
// and output paths last.
std::vector<std::string> renderArgs(std::vector<std::string> extra) {
    std::vector<std::string> args = {"render", "--plugin", BRINDLE_SO_PATH};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

// With the units off and the volume at unity the plug-in passes its input through, one
// millisecond late. Compensated (the default), the output is the input sample for sample; the
// raw stream is the input delayed by the latency, the tail carrying its last frames.
TEST(Render, UnitsOffAtUnityGainGiveTheInputAlignedOrDelayedByItsLatency) {
    const std::string in = makeInput("unity_in.wav", 20000);
    // Offset is how many frames the output runs behind the input, and Says is the text the stdout
    // summary must contain for that mode.
    const struct {
        const char* Name;
        std::vector<std::string> Extra;
        int Offset;
        const char* Says;
    } cases[] = {
        {"compensated", {}, 0, "the plug-in's latency of 44 frames compensated"},
        {"raw", {"--no-latency-compensation"}, kLag, "the plug-in's latency of 44 frames kept"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string out = TempPath(std::string("unity_") + c.Name + ".wav");
        std::vector<std::string> args = {"--set", "Volume=127", "--tail", "0.5", in, out};
        // Inserted at the front so the option comes before the two file arguments. An empty Extra
        // leaves the default, compensated render.
        args.insert(args.begin(), c.Extra.begin(), c.Extra.end());
        const TRun run = RunCli(renderArgs(args));
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        const AudioData input = ReadAudioFile(in), output = ReadAudioFile(out);
        // The 0.5 s tail adds 22050 frames at 44100 Hz in both cases, so 20000 input frames give
        // the 42050 that the summary must report. Compensation shifts the audio but leaves the
        // length unchanged. The check below starts at 176 frames (4 × kLag), past a ramp of about
        // 132 frames. In the raw case it reads input frame i − 44, which is never negative from
        // there, and it runs to 20044 so the delayed last frames in the tail are covered. Only the
        // left channel is compared.
        ASSERT_EQ(output.Frames(), input.Frames() + 22050);
        // Volume and pan ramp in over the first three milliseconds.
        for (long long i = 4 * kLag; i < input.Frames() + c.Offset; ++i)
            ASSERT_NEAR(output.Interleaved[std::size_t(2 * i)],
                        input.Interleaved[std::size_t(2 * (i - c.Offset))], 1e-6)
                << i;
        EXPECT_NE(run.Out.find("rendered 42050 frames"), std::string::npos) << run.Out;
        EXPECT_NE(run.Out.find(c.Says), std::string::npos) << run.Out;
    }
}

// A click on a quiet tone through the plug-in with the units off at unity: compensated, every
// frame after the volume ramp equals the input's, the click on the same frame; raw, the click
// comes the plug-in's latency later. (The tone keeps the plug-in from fading in after silence.)
// 16-bit, 24-bit and float inputs come back in their own format.
TEST(Render, AClickComesOutAlignedSampleForSample) {
    // The click sits mid-file, far past the ramp and far from the end. In the raw case the delayed
    // click at 3044 therefore still lies inside the 6000 output frames.
    constexpr long long kClickFrame = 3000, kFrames = 6000;
    const struct {
        const char* Name;
        SampleFormat Format;
        std::vector<std::string> Extra;
        long long Offset; // frames the output runs behind the input
    } cases[] = {
        {"16-bit", SampleFormat::Pcm16, {}, 0},
        {"24-bit", SampleFormat::Pcm24, {}, 0},
        {"float", SampleFormat::Float32, {}, 0},
        {"float raw", SampleFormat::Float32, {"--no-latency-compensation"}, kLag},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        AudioData click;
        // Every frame but the click carries the 0.01 tone, inverted on the right. The click is 0.5
        // on the left and −0.25 on the right, values that 16-bit and 24-bit files hold exactly.
        for (long long i = 0; i < kFrames; ++i) {
            const float tone = float(0.01 * std::sin(double(i) * 0.02));
            click.Interleaved.push_back(i == kClickFrame ? 0.5f : tone);
            click.Interleaved.push_back(i == kClickFrame ? -0.25f : -tone);
        }
        const std::string in = TempPath(std::string("click ") + c.Name + ".wav");
        const std::string out = TempPath(std::string("click ") + c.Name + " out.wav");
        // The input is written in the case's format and read back below, so the expected values
        // are the quantised samples the plug-in actually received.
        WriteAudioFile(in, click, c.Format);
        // With --tail 0 the output is exactly kFrames long. In the raw case the last 44 input
        // frames therefore never reach the output.
        std::vector<std::string> args = {"--set", "Volume=127", "--tail", "0", in, out};
        args.insert(args.begin(), c.Extra.begin(), c.Extra.end());
        const TRun run = RunCli(renderArgs(args));
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        const AudioData input = ReadAudioFile(in), output = ReadAudioFile(out);
        // No --bits is given, so the output must come back in the input's own format.
        EXPECT_EQ(output.Format, c.Format);
        ASSERT_EQ(output.Frames(), kFrames);
        // Both channels are checked from frame 176 on. With Offset 44 the input index starts at
        // 132, never below zero.
        for (long long i = 4 * kLag; i < kFrames; ++i)
            for (std::size_t side : {0u, 1u})
                ASSERT_NEAR(output.Interleaved[std::size_t(2 * i) + side],
                            input.Interleaved[std::size_t(2 * (i - c.Offset)) + side], 1e-6)
                    << "frame " << i;
        // Locates the click itself on the left channel: frame 3000 when compensated, 3044 raw.
        EXPECT_NEAR(output.Interleaved[std::size_t(2 * (kClickFrame + c.Offset))], 0.5f, 1e-6);
    }
}

TEST(Render, UnitsOnChangeTheSoundAndTheTailRingsOut) {
    // A FLAC input, read the same way as WAV, with half a second of audio.
    const std::string in = makeInput("fx_in.flac", 22050), out = TempPath("fx_out.wav");
    // Switches the effects and the reverb on with a long reverb time, sets one parameter by
    // normalised index, and renders in 300-frame blocks at 90 BPM.
    const TRun run =
        RunCli(renderArgs({"--set", "FxPower=1", "--set", "Reverb On=1", "--set", "Reverb Time=300",
                           "--set-norm", "31=1", "--block", "300", "--tempo", "90", in, out}));
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const AudioData input = ReadAudioFile(in), output = ReadAudioFile(out);
    // No --tail is given, so the tail length is the command's own choice. The test only bounds it
    // between one frame and 30 seconds.
    ASSERT_GT(output.Frames(), input.Frames()); // a tail followed
    ASSERT_LE(output.Frames(), input.Frames() + 30 * 44100);
    // difference sums |output − input| on the left channel over the input's span, and tailEnergy
    // sums the squares beyond it. A NaN or infinity anywhere fails the finiteness assertion at
    // once.
    double difference = 0.0, tailEnergy = 0.0;
    for (long long i = 0; i < output.Frames(); ++i) {
        const float y = output.Interleaved[std::size_t(2 * i)];
        ASSERT_TRUE(std::isfinite(y));
        if (i < input.Frames())
            difference += std::fabs(y - input.Interleaved[std::size_t(2 * i)]);
        else
            tailEnergy += double(y) * y;
    }
    // A summed absolute difference above 1.0 over 22050 frames shows the units changed the sound,
    // not just its rounding.
    EXPECT_GT(difference, 1.0);
    EXPECT_GT(tailEnergy, 0.0);
}

TEST(Render, TheDemoNeedsOnlyAnOutputPath) {
    // With --demo-seconds and a single path, that path is the output and no input file is read.
    // One second plus a 0.2 s tail gives 44100 + 8820 frames.
    const std::string out = TempPath("demo.aiff");
    const TRun run =
        RunCli(renderArgs({"--demo-seconds", "1", "--tail", "0.2", "--bits", "16", out}));
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const AudioData output = ReadAudioFile(out);
    EXPECT_EQ(output.Frames(), 44100 + 8820);
    EXPECT_EQ(output.Format, SampleFormat::Pcm16);
    // A peak above 0.01 shows the demo produced sound, not a silent file of the right length.
    float peak = 0.0f;
    for (float y : output.Interleaved)
        peak = std::max(peak, std::fabs(y));
    EXPECT_GT(peak, 0.01f);
}

TEST(Render, FailuresSayWhyAndLeaveNoOutput) {
    const std::string in = makeInput("bad_in.wav", 1000);
    // A file named .wav that holds plain text, so it must be refused by its content and not by its
    // name.
    const std::string text = TempPath("not_audio.wav");
    std::ofstream(text) << "this is not audio";
    // Every case names this same output path, which makes the existence check after each run
    // meaningful for all of them.
    const std::string out = TempPath("bad_out.wav");
    // In the table, exit code 1 marks a failure found while running (missing or unreadable files,
    // bad values, an uncreatable output). Exit code 2 marks a malformed command line (no '=', an
    // unknown output extension, a zero --block).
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
        {{in, "/nonexistent-folder/out.wav"},
         "/nonexistent-folder/out.wav: cannot create a file in /nonexistent-folder (No such file "
         "or "
         "directory)",
         1},
        {{in, TempPath("out.xyz")},
         "out.xyz: render cannot write this format; name the output "
         ".wav, .aiff, .flac or .ogg",
         2},
        {{"--block", "0", in, out}, "--block", 2},
    };
    for (const Case& c : cases) {
        const TRun run = RunCli(renderArgs(c.args));
        SCOPED_TRACE(c.message);
        EXPECT_EQ(run.ExitCode, c.exitCode);
        // The message may sit anywhere in stderr. The test does not pin the exact wording around
        // it.
        EXPECT_NE(run.Err.find(c.message), std::string::npos) << run.Err;
        // After every case, the scan below covers the whole temp folder, not just this test's
        // files, for leftovers with ".part" in their names.
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    // Nothing half-written is left beside the outputs either.
    for (const auto& entry : std::filesystem::directory_iterator(TTempFolder::Path()))
        EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos)
            << entry.path();
}

// A file the user did not ask to replace stays byte for byte as it was, and the refusal is
// one line naming it.
TEST(Render, NeverReplacesTheInputOrAnExistingFileOfTheDemoForm) {
    const std::string in = makeInput("keep_in.wav", 3000);
    const std::string song = makeInput("keep_song.wav", 2000);
    // Two more names for the input file: a symbolic link and a hard link. Both must be recognised
    // as the input even though their paths differ.
    const std::string symlink = TempPath("keep_symlink.wav"), hardlink = TempPath("keep_hard.wav");
    std::filesystem::create_symlink(in, symlink);
    std::filesystem::create_hard_link(in, hardlink);
    const std::string folder = TTempFolder::Path();
    // A third way to reach the input, through '..'. For a folder /t/x/ it reads
    // /t/x/../x/keep_in.wav, so a plain comparison of the path strings would miss it.
    const std::string roundabout = folder + "../" +
                                   std::filesystem::path(folder).parent_path().filename().string() +
                                   "/keep_in.wav";
    // The bytes captured here, before any run, are what each case checks the kept file against
    // afterwards. The assertion that they are not empty keeps the byte comparison meaningful.
    const std::string inBytes = ReadFile(in), songBytes = ReadFile(song);
    ASSERT_FALSE(inBytes.empty());
    // Kept and Bytes refer to the locals above and name the file that must stay untouched and its
    // original contents.
    const struct {
        const char* Name;
        std::vector<std::string> Args;
        const std::string& Kept;
        const std::string& Bytes;
        const char* Message;
    } cases[] = {
        {"output is the input", {in, in}, in, inBytes, "is the input file"},
        {"output is a symbolic link to the input", {in, symlink}, in, inBytes, "is the input file"},
        {"output is a hard link to the input", {in, hardlink}, in, inBytes, "is the input file"},
        {"output is the input by another path", {in, roundabout}, in, inBytes, "is the input file"},
        {"demo form onto an existing file", {song}, song, songBytes, "add --force"},
        {"demo form onto an input given without its output",
         {"--demo-seconds", "0.5", in},
         in,
         inBytes,
         "exists"},
        {"output exists",
         {in, song},
         song,
         songBytes,
         "keep_song.wav exists; add --force to "
         "replace it"},
        {"output is the input, with --force",
         {"--force", in, in},
         in,
         inBytes,
         "is the input file"},
    };
    // Every case must fail with exit 1, print nothing on stdout and print exactly one stderr line.
    // The last case shows that --force does not lift the input check. In the demo-form cases the
    // single path is taken as the output.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TRun run = RunCli(renderArgs(c.Args));
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_EQ(run.Out, "");
        ASSERT_EQ(Lines(run.Err).size(), 1u) << run.Err;
        EXPECT_NE(run.Err.find(c.Message), std::string::npos) << run.Err;
        // rfind with start position 0 can only match at the beginning, so this checks that the
        // line starts with the command's prefix.
        EXPECT_EQ(run.Err.rfind("brindle: render: ", 0), 0u) << run.Err;
        EXPECT_TRUE(ReadFile(c.Kept) == c.Bytes) << "the file changed";
    }
    // The refused render must not have turned the link into a regular file.
    EXPECT_TRUE(std::filesystem::is_symlink(symlink));
}

// Both targets hold non-audio text beforehand. With --force each is replaced by a valid render:
// 3000 frames for the input rendered with no tail, and 22050 frames for half a second of demo.
TEST(Render, ReplacesADistinctOutputAndTheDemoFileWithForce) {
    const std::string in = makeInput("replace_in.wav", 3000);
    const std::string out = TempPath("replace_out.wav"), demo = TempPath("replace_demo.wav");
    std::ofstream(out) << "an older render";
    std::ofstream(demo) << "an older demo";
    TRun run = RunCli(renderArgs({"--force", "--tail", "0", in, out}));
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(ReadAudioFile(out).Frames(), 3000);
    run = RunCli(renderArgs({"--force", "--demo-seconds", "0.5", "--tail", "0", demo}));
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(ReadAudioFile(demo).Frames(), 22050);
}

// Settings in the display's own words reach the plug-in as the same real value: the render is
// the same, sample for sample, as with the number.
TEST(Render, DisplayWordsSetTheSameValueAsRealUnits) {
    const std::string in = makeInput("words_in.wav", 4000);
    // The arguments shared by both renders of a case. They switch the effects on and fix a short
    // tail.
    const std::vector<std::string> common = {"--tail", "0.05", "--set", "FxPower=1"};
    const struct {
        const char* Words;
        const char* Units;
    } cases[] = {
        {"Reverb On=On", "Reverb On=1"},
        {"reverb mode=big2", "Reverb Mode=1"},
        {"Reverb Mix=25%", "Reverb Mix=50"},
        {"DlyLFBK=-50%", "DlyLFBK=-100"},
        {"Reverb Filter1 Cutoff=1.5 kHz", "Reverb Filter1 Cutoff=1500"},
        {"FX Post-Amp=-6 dB", "FX Post-Amp=900"},
        {"Dist Type Left=Rock", "Dist Type Left=12"},
        // 0.5 R is 95.25, between steps: a reading goes to the nearest step.
        {"Pan=0.5 R", "Pan=95"},
    };
    // Gives each case its own pair of output names, so no render needs --force.
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Words);
        const std::string a = TempPath("words_a" + std::to_string(number) + ".wav");
        const std::string b = TempPath("words_b" + std::to_string(number++) + ".wav");
        // Both command lines also switch reverb and distortion on, so a change to the tested
        // parameter reaches the output. Only the final --set differs between them. For example,
        // Reverb Mix=25% stands for a quarter of its 0..200 range, 50.
        std::vector<std::string> words = common, units = common;
        for (auto* args : {&words, &units})
            args->insert(args->end(), {"--set", "Reverb On=1", "--set", "Dist Power Switch=1"});
        words.insert(words.end(), {"--set", c.Words, in, a});
        units.insert(units.end(), {"--set", c.Units, in, b});
        // The two renders run in sequence, one with the display words and one with the raw number.
        const TRun runWords = RunCli(renderArgs(words)), runUnits = RunCli(renderArgs(units));
        ASSERT_EQ(runWords.ExitCode, 0) << runWords.Err;
        ASSERT_EQ(runUnits.ExitCode, 0) << runUnits.Err;
        // The samples, not the bytes: a float WAV's header carries the time it was written.
        EXPECT_TRUE(ReadAudioFile(a).Interleaved == ReadAudioFile(b).Interleaved);
    }
}

TEST(Render, ValuesAndNamesItCannotReadAreRefusedWithWhatItAccepts) {
    const std::string in = makeInput("refuse_in.wav", 1000), out = TempPath("refuse_out.wav");
    // A value between steps gets candidates. Volume 0.5 is read on its 0.000..1.000 display over
    // 0..127: 0.5 × 127 = 63.5, which lies between 63 (63/127 ≈ 0.496) and 64 (≈ 0.504), so both
    // are offered. Reverb Mix 0.4 read as a display value is 0.4 × 200 = 80 exactly, so only 80 is
    // offered. A name or choice close to a known one is offered as a suggestion, and one close to
    // nothing points to 'brindle params'.
    const struct {
        const char* Setting;
        const char* Message;
    } cases[] = {
        {"Reverb Tme=900", "unknown parameter 'Reverb Tme'; did you mean 'Reverb Time'?"},
        {"DlyOm=On", "did you mean 'DlyOn'?"},
        {"Zzzzzzzz Qqqq=1", "unknown parameter 'Zzzzzzzz Qqqq'; 'brindle params' lists them"},
        {"Reverb Mode=Bigg2", "'Bigg2' is not a choice of Reverb Mode; did you mean 'Big2'?"},
        {"Dist Type Left=Rok", "did you mean 'Rock'?"},
        {"Reverb Mix=150%", "is out of range 0..200"},
        {"Reverb Time=50 Hz", "'50 Hz' is not a value of Reverb Time (a number 0..1270"},
        {"Reverb Time=loud", "0%..100%"},
        {"FxPower=Maybe", "a choice: Off, On"},
        // A number between steps, typed as the display reads or as a fraction of a step.
        {"Reverb Mix=0.4", "Reverb Mix takes 0..200 in steps of 1, shown as 0.000..1.000: did you "
                           "mean 80 (shown 0.400)? ('0.4' is between steps)"},
        {"Volume=0.5", "Volume takes 0..127 in steps of 1, shown as 0.000..1.000: did you mean 63 "
                       "(shown 0.496) or 64 (shown 0.504)?"},
        {"DlyL=60.5", "DlyL takes 1..2048 in steps of 1, shown as 1..2048: did you mean 60 (shown "
                      "60) or 61 (shown 61)?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Setting);
        // Each run carries one bad setting. It must stop with exit 1, write one stderr line and
        // create no output file.
        const TRun run = RunCli(renderArgs({"--set", c.Setting, in, out}));
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_EQ(Lines(run.Err).size(), 1u) << run.Err;
        EXPECT_NE(run.Err.find(c.Message), std::string::npos) << run.Err;
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

// An output above full scale is clipped in integer files, never wrapped round to the opposite
// sign: each integer file holds the float render's samples clamped to full scale, to its
// resolution, in every container that stores integers.
TEST(Render, IntegerFilesClipAnOutputAboveFullScale) {
    const std::string in = makeInput("clip_in.wav", 8000);
    // A +12 dB post-amp with the effects on, meant to push the render past full scale, which the
    // peak assertion confirms. --force lets a rerun overwrite the same names.
    const std::vector<std::string> loud = {"--force",        "--set", "FxPower=On", "--set",
                                           "FX Post-Amp=+12 dB", "--tail", "0"};
    // Renders with the loud settings plus the given extra options and returns the samples as read
    // back. A failing exit is reported, but the read is still attempted.
    const auto render = [&](const std::string& out, std::vector<std::string> extra) {
        std::vector<std::string> args = loud;
        args.insert(args.end(), extra.begin(), extra.end());
        args.insert(args.end(), {in, out});
        const TRun run = RunCli(renderArgs(args));
        EXPECT_EQ(run.ExitCode, 0) << run.Err;
        return ReadAudioFile(out).Interleaved;
    };
    // The float render keeps samples above 1, which makes it the unclipped reference for the
    // integer files.
    const std::vector<float> reference = render(TempPath("clip_float.wav"), {"--bits", "32f"});
    float peak = 0.0f;
    for (float y : reference)
        peak = std::max(peak, std::fabs(y));
    // Requiring a peak above 1.1 guarantees that clipping actually happens below. Otherwise the
    // comparisons would pass without testing it.
    ASSERT_GT(peak, 1.1f);
    const struct {
        const char* File;
        const char* Bits;
        float Step; // the format's resolution
    } cases[] = {{"clip16.wav", "16", 1.0f / 32768.0f},
                 {"clip24.aiff", "24", 1.0f / 8388608.0f},
                 {"clip16.flac", "16", 1.0f / 32768.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        const std::vector<float> clipped = render(TempPath(c.File), {"--bits", c.Bits});
        ASSERT_EQ(clipped.size(), reference.size());
        // Each integer sample must lie within one step of the reference clamped to ±1. A sample
        // wrapped round to the opposite sign would be off by nearly 2.
        for (std::size_t i = 0; i < clipped.size(); ++i)
            ASSERT_NEAR(clipped[i], std::clamp(reference[i], -1.0f, 1.0f), c.Step) << i;
    }
}

TEST(Render, WarnsWhereTheResultWouldSurprise) {
    const std::string in = makeInput("warn_in.wav", 8000), out = TempPath("warn_out.wav");
    // An AudioData with no frames, written as a 16-bit file, which must still read back as zero
    // frames.
    AudioData empty;
    const std::string nothing = TempPath("warn_empty.wav");
    WriteAudioFile(nothing, empty, SampleFormat::Pcm16);
    ASSERT_EQ(ReadAudioFile(nothing).Frames(), 0);
    // The two long-reverb cases differ only in --max-tail versus --tail. An automatic tail stopped
    // at its cap while still sounding warns, while an explicit --tail of the same length does not.
    // The --cc case puts a controller at 99 s into a render of 8000 frames.
    const struct {
        const char* Name;
        std::vector<std::string> Args;
        const char* Warning; // nullptr: no warning at all
    } cases[] = {
        {"a unit on while the effects are off",
         {"--set", "Reverb On=On", "--set", "DlyOn=On", in, out},
         "\"FxPower\" is Off, so the units switched on (\"Reverb On\", \"DlyOn\") change "
         "nothing; add --set FxPower=On"},
        {"an input without frames", {nothing, out}, "holds no audio frames"},
        {"a tail cut at its cap",
         {"--max-tail", "0.2", "--set", "FxPower=On", "--set", "Reverb On=On", "--set",
          "Reverb Time=1270", in, out},
         "the tail was cut at its 0.2 s cap while still sounding"},
        {"an output above full scale",
         {"--set", "FxPower=On", "--set", "FX Post-Amp=+12 dB", "--bits", "16", in, out},
         "the output peaks at +"},
        {"a controller after the end",
         {"--cc", "1:7=0@99", in, out},
         "--cc 1:7=0@99 lies after the end of the render ("},
        {"a clean render", {"--set", "FxPower=On", "--set", "Reverb On=On", in, out}, nullptr},
        {"a tail given exactly",
         {"--tail", "0.2", "--set", "FxPower=On", "--set", "Reverb On=On", "--set",
          "Reverb Time=1270", in, out},
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::string> args = c.Args;
        // Prepended so it comes before the other options. Without it, every case after the first
        // would be refused because the output exists.
        args.insert(args.begin(), "--force"); // each case writes the same output
        const TRun run = RunCli(renderArgs(args));
        EXPECT_EQ(run.ExitCode, 0) << run.Err;
        EXPECT_TRUE(std::filesystem::exists(out));
        // A case with no warning must leave stderr completely empty, with no notes either.
        if (!c.Warning) {
            EXPECT_EQ(run.Err, "");
            continue;
        }
        ASSERT_EQ(Lines(run.Err).size(), 1u) << run.Err;
        // Every warning is a single line starting with this prefix, and its text must appear in
        // it.
        EXPECT_EQ(run.Err.rfind("brindle: render: warning: ", 0), 0u) << run.Err;
        EXPECT_NE(run.Err.find(c.Warning), std::string::npos) << run.Err;
    }
    // The peak warning gives the level the output file holds (about +6 dBFS here).
    const TRun loud = RunCli(renderArgs(
        {"--force", "--set", "FxPower=On", "--set", "FX Post-Amp=+12 dB", "--tail", "0", in, out}));
    // The input is float and no --bits is given, so this output is float and keeps the level above
    // 1. Its peak can then be measured from the file.
    float peak = 0.0f;
    for (float y : ReadAudioFile(out).Interleaved)
        peak = std::max(peak, std::fabs(y));
    char level[32];
    // For example, a peak of 2.0 gives 20 × log10 2 ≈ 6.02, printed as "+6.0 dBFS". The warning
    // must quote exactly the level the file holds.
    std::snprintf(level, sizeof level, "%+.1f dBFS", 20.0 * std::log10(peak));
    EXPECT_GT(peak, 1.0f);
    EXPECT_NE(loud.Err.find(std::string("peaks at ") + level), std::string::npos) << loud.Err;
}

// A file of Channels channels with a distinct tone on each (channel c: amplitude 0.1 * (c + 1)).
std::string makeChannels(const std::string& name, int channels, int rate, SampleFormat format) {
    // 4000 frames at the given rate and format. Each channel's frequency scales with c + 1 as
    // well, so no two channels match and a wrong pairing shows up.
    AudioData data;
    data.SampleRate = rate;
    data.Channels = channels;
    for (int i = 0; i < 4000; ++i)
        for (int c = 0; c < channels; ++c)
            data.Interleaved.push_back(float(0.1 * (c + 1) * std::sin(i * 0.03 * (c + 1))));
    const std::string path = TempPath(name);
    WriteAudioFile(path, data, format);
    return path;
}

// Mono is rendered as dual mono, a file of more than two channels by its first two or the pair
// --channels names, at the input's rate; each said in one line.
TEST(Render, ChannelsAndRatesAreSaidInOneLine) {
    // Rates other than 44100 Hz check that the output keeps the input's rate.
    const std::string mono = makeChannels("mono.wav", 1, 48000, SampleFormat::Float32);
    const std::string six = makeChannels("six.wav", 6, 96000, SampleFormat::Float32);
    const struct {
        const char* Name;
        std::vector<std::string> Args;
        const std::string& In;
        int Left, Right; // input channels (from 0) expected on the output's left and right
        // Note is the entire expected stderr without its newline. Empty means nothing at all on
        // stderr.
        std::string Note;
        const char* Rate;
    } cases[] = {
        {"mono",
         {},
         mono,
         0,
         0,
         "brindle: render: note: " + mono +
             " is mono: its one channel goes to both inputs of the plug-in (dual mono)",
         "at 48000 Hz (the input's rate)"},
        {"six channels",
         {},
         six,
         0,
         1,
         "brindle: render: note: " + six +
             " has 6 channels: 1 and 2 are rendered, 3, 4, 5 and 6 are dropped (--channels A,B "
             "chooses the pair)",
         "at 96000 Hz (the input's rate)"},
        {"the pair chosen", {"--channels", "3,5"}, six, 2, 4, "", "at 96000 Hz"},
        {"one channel on both", {"--channels", "6,6"}, six, 5, 5, "", "at 96000 Hz"},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string out = TempPath("channels" + std::to_string(number++) + ".wav");
        std::vector<std::string> args = c.Args;
        // The file arguments come last, after any --channels option from the case.
        args.insert(args.end(), {"--set", "Volume=127", "--tail", "0", c.In, out});
        const TRun run = RunCli(renderArgs(args));
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        // The newline is added here, so stderr must be exactly the one note line or nothing.
        EXPECT_EQ(run.Err, c.Note.empty() ? "" : c.Note + "\n");
        EXPECT_NE(run.Out.find(c.Rate), std::string::npos) << run.Out;
        const AudioData input = ReadAudioFile(c.In), output = ReadAudioFile(out);
        ASSERT_EQ(output.Channels, 2);
        EXPECT_EQ(output.SampleRate, input.SampleRate);
        ASSERT_EQ(output.Frames(), input.Frames());
        // The stride through the input's interleaved frames. --channels counts from 1, so "3,5"
        // picks input indices 2 and 4, and mono uses index 0 on both sides. Checks start at frame
        // 1000, well past the ramp.
        const std::size_t n = std::size_t(input.Channels);
        // After the volume ramp, each side is its input channel.
        for (std::size_t i = 1000; i < std::size_t(input.Frames()); ++i) {
            ASSERT_NEAR(output.Interleaved[2 * i], input.Interleaved[i * n + std::size_t(c.Left)],
                        1e-6)
                << i;
            ASSERT_NEAR(output.Interleaved[2 * i + 1],
                        input.Interleaved[i * n + std::size_t(c.Right)], 1e-6)
                << i;
        }
    }
    const std::string out = TempPath("channels_bad.wav");
    // Channel 7 is beyond the six in the file. The refusal names the file and the valid range and
    // writes nothing.
    const TRun bad = RunCli(renderArgs({"--channels", "3,7", six, out}));
    EXPECT_EQ(bad.ExitCode, 1);
    EXPECT_EQ(bad.Err, "brindle: render: --channels 3,7: " + six + " has 6 channels (1 to 6)\n");
    EXPECT_FALSE(std::filesystem::exists(out));
}

// The output keeps the input's sample format unless --bits says otherwise, and every WAV file
// the command writes reads in sox without a warning (float WAV needs its full format header).
TEST(Render, OutputKeepsTheInputsSampleFormatAndSoxReadsItWithoutAWarning) {
    const struct {
        SampleFormat In;
        std::vector<std::string> Bits;
        const char* Extension;
        SampleFormat Out;
        const char* Says;     // in the summary line
        const char* Encoding; // sox's "Sample Encoding"
    } cases[] = {
        {SampleFormat::Pcm24,
         {},
         ".wav",
         SampleFormat::Pcm24,
         ", 24-bit as the input",
         "24-bit Signed Integer PCM"},
        {SampleFormat::Pcm16,
         {},
         ".wav",
         SampleFormat::Pcm16,
         ", 16-bit as the input",
         "16-bit Signed Integer PCM"},
        {SampleFormat::Float32,
         {},
         ".wav",
         SampleFormat::Float32,
         ", 32-bit float as the input",
         "32-bit Floating Point PCM"},
        {SampleFormat::Pcm24,
         {"--bits", "32f"},
         ".wav",
         SampleFormat::Float32,
         ", 32-bit float,",
         "32-bit Floating Point PCM"},
        {SampleFormat::Float32,
         {"--bits", "16"},
         ".wav",
         SampleFormat::Pcm16,
         ", 16-bit,",
         "16-bit Signed Integer PCM"},
        {SampleFormat::Pcm24,
         {},
         ".aiff",
         SampleFormat::Pcm24,
         ", 24-bit as the input",
         "24-bit Signed Integer PCM"},
        {SampleFormat::Float32,
         {},
         ".flac",
         SampleFormat::Pcm24,
         ", 24-bit (FLAC holds no float)",
         "24-bit FLAC"},
    };
    int number = 0;
    for (const auto& c : cases) {
        const std::string name = "format" + std::to_string(number++);
        SCOPED_TRACE(name + c.Says);
        // A fresh two-channel input in the case's sample format. The output extension decides the
        // container.
        const std::string in = makeChannels(name + "_in.wav", 2, 44100, c.In);
        const std::string out = TempPath(name + c.Extension);
        // Any --bits option comes before the tail and the files.
        std::vector<std::string> args = c.Bits;
        args.insert(args.end(), {"--tail", "0.1", in, out});
        const TRun run = RunCli(renderArgs(args));
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        EXPECT_NE(run.Out.find(c.Says), std::string::npos) << run.Out;
        EXPECT_EQ(ReadAudioFile(out).Format, c.Out);
        // sox --i prints the file's header details. Any text on its stderr counts as a warning,
        // and the encoding line must match the expected format.
        const TRun sox = RunProgram("sox", {"--i", out});
        ASSERT_EQ(sox.ExitCode, 0) << "sox is needed (scripts/setup installs it): " << sox.Err;
        EXPECT_EQ(sox.Err, "") << "sox warns";
        EXPECT_NE(sox.Out.find(std::string("Sample Encoding: ") + c.Encoding), std::string::npos)
            << sox.Out;
    }
}

// A standard MIDI file of the given type with one track of (tick, bytes) events at 480 ticks a
// quarter note and 120 beats a minute: 960 ticks a second.
struct TMidiFileWriter {
    // Pairs of absolute tick and raw event bytes. The ticks must not decrease from one event to
    // the next, since each one is written as a delta from the one before.
    std::vector<std::pair<int, std::vector<std::uint8_t>>> Events;
    std::vector<std::uint8_t> Bytes(int type = 0) const {
        // The track begins with a set-tempo meta event (type 0x51, three data bytes) at delta 0,
        // ahead of the events.
        std::vector<std::uint8_t> track = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20};
        int last = 0;
        for (const auto& [tick, bytes] : Events) {
            int delta = tick - last;
            last = tick;
            // Variable-length delta, seven bits per byte with the high bit on every byte but the
            // last. For example, 96 is the single byte 0x60, while 480 gives 0x60 and then 3 with
            // the high bit set, 0x83, stored as 0x83 0x60.
            std::vector<std::uint8_t> vlq = {std::uint8_t(delta & 127)};
            while (delta >>= 7)
                vlq.insert(vlq.begin(), std::uint8_t(0x80 | (delta & 127)));
            track.insert(track.end(), vlq.begin(), vlq.end());
            track.insert(track.end(), bytes.begin(), bytes.end());
        }
        // The end-of-track meta event closes the track, as a standard MIDI file requires.
        track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
        // The header chunk has length 6, followed by the format type, a track count of one and the
        // division, then the track chunk's tag.
        std::vector<std::uint8_t> file = {
            'M', 'T', 'h',  'd',  0,   0,   0,   6,  0, std::uint8_t(type),
            0,   1,   0x01, 0xE0, 'M', 'T', 'r', 'k'};
        // The track length is stored big-endian, most significant byte first.
        const std::uint32_t n = std::uint32_t(track.size());
        for (int shift : {24, 16, 8, 0})
            file.push_back(std::uint8_t(n >> shift));
        file.insert(file.end(), track.begin(), track.end());
        return file;
    }
    void Write(const std::string& path, int type = 0) const {
        const auto bytes = Bytes(type);
        // Writes the bytes from Bytes(type) verbatim in binary mode, replacing any file at the
        // path.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
};

TEST(RenderMidi, AControllerAtASecondChangesTheOutputFromItsSubBlockOn) {
    // Two seconds of input, so there is a full second on each side of the controller.
    const std::string in = makeInput("cc_in.wav", 2 * 44100), out = TempPath("cc_out.wav");
    // --cc takes channel:controller=value@time. Here it sends controller 7 on channel 1 with value
    // 0 at 1.0 s.
    const TRun run =
        RunCli(renderArgs({"--set", "Volume=127", "--cc", "1:7=0@1.0", "--tail", "0", in, out}));
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const AudioData input = ReadAudioFile(in), output = ReadAudioFile(out);
    ASSERT_EQ(output.Frames(), input.Frames());
    // Unchanged up to the sub-block of second 1, silent after the volume ramp of three
    // sub-blocks.
    for (long long i = 4 * kLag; i < 44100 - 2 * kLag; ++i)
        ASSERT_NEAR(output.Interleaved[std::size_t(2 * i)], input.Interleaved[std::size_t(2 * i)],
                    1e-6)
            << i;
    // From 176 frames past the one-second mark, every left sample must be exactly zero.
    for (long long i = 44100 + 4 * kLag; i < output.Frames(); ++i)
        ASSERT_EQ(output.Interleaved[std::size_t(2 * i)], 0.0f) << i;
}

TEST(RenderMidi, AMapFileRoutesItsControllerFromTheFirstBlock) {
    // The map puts controller 20 on "Volume"; the default map has no target there.
    brindle::TParamCtrlMap map;
    // The map is rebuilt after the target is added and before it is serialised, so the written
    // block reflects the new target.
    map.AddTarget(brindle::kSourceCC, brindle::kTargetParameter, 0, 20);
    map.Rebuild();
    std::vector<std::uint8_t> block;
    brindle::WriteMapBlock(map, block);
    const std::string ccm = TempPath("volume.ccm");
    // The map is saved as a file so that --map can load it.
    std::ofstream(ccm, std::ios::binary)
        .write(reinterpret_cast<const char*>(block.data()), std::streamsize(block.size()));
    const std::string in = makeInput("map_in.wav", 2 * 44100);
    for (const bool withMap : {false, true}) {
        std::vector<std::string> args = {"--set",      "Volume=127", "--cc",
                                         "1:20=0@1.0", "--tail",     "0"};
        if (withMap)
            args.insert(args.end(), {"--map", ccm});
        const std::string out = TempPath(withMap ? "map_on.wav" : "map_off.wav");
        args.insert(args.end(), {in, out});
        const TRun run = RunCli(renderArgs(args));
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        const AudioData output = ReadAudioFile(out);
        double late = 0.0;
        // The loudest left sample from 44100 + 220 frames on. With the map it must be exactly
        // zero, because controller 20 then brings Volume down. Without the map it must stay above
        // 0.1, as the input passes through unchanged.
        for (long long i = 44100 + 5 * kLag; i < output.Frames(); ++i)
            late = std::max(late, double(std::abs(output.Interleaved[std::size_t(2 * i)])));
        if (withMap)
            EXPECT_EQ(late, 0.0);
        else
            EXPECT_GT(late, 0.1);
    }
}

TEST(RenderMidi, AMidiFileSweepsTheReverbMixAndTheWetLevelFollows) {
    // NRPN 4 drives "Reverb Mix" in the default map: select it, then step its data entry from 0
    // to 127 over four seconds.
    TMidiFileWriter midi;
    // CC 99 and CC 98 are the standard NRPN select pair, and CC 6 is its data entry. The 41 steps
    // come every 96 ticks, 0.1 s at 960 ticks a second, reaching k = 40 at tick 3840 (4 s). Each
    // value is k × 127 / 40, for example 63 at k = 20.
    midi.Events.push_back({0, {0xB0, 99, 0}});
    midi.Events.push_back({0, {0xB0, 98, 4}});
    for (int k = 0; k <= 40; ++k)
        midi.Events.push_back({k * 96, {0xB0, 6, std::uint8_t(k * 127 / 40)}});
    // The same single track is written as a type 0 file and as a type 1 file, and both must render
    // alike.
    for (int type : {0, 1}) {
        const std::string mid = TempPath("sweep" + std::to_string(type) + ".mid");
        midi.Write(mid, type);
        const std::string in = makeInput("sweep_in.wav", 4 * 44100);
        const std::string out = TempPath("sweep" + std::to_string(type) + ".wav");
        const TRun run =
            RunCli(renderArgs({"--set", "Volume=127", "--set", "FxPower=On", "--set",
                               "Reverb On=On", "--midi", mid, "--tail", "0", in, out}));
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        const AudioData input = ReadAudioFile(in), output = ReadAudioFile(out);
        // The wet part (output less the dry input) in four windows of half a second.
        std::vector<double> wet;
        for (double second : {0.25, 1.25, 2.25, 3.25}) {
            double sum = 0.0;
            // Windows start at 0.25, 1.25, 2.25 and 3.25 s and last 22050 frames. The first, for
            // example, runs from frame 11025 to 33075.
            const long long from = (long long)(second * 44100), to = from + 44100 / 2;
            for (long long i = from; i < to; ++i) {
                const double d =
                    output.Interleaved[std::size_t(2 * i)] - input.Interleaved[std::size_t(2 * i)];
                sum += d * d;
            }
            wet.push_back(std::sqrt(sum / double(to - from)));
        }
        // The wet RMS must rise in every window, and the last must be more than three times the
        // first.
        for (std::size_t k = 1; k < wet.size(); ++k)
            EXPECT_GT(wet[k], wet[k - 1]) << "type " << type << " window " << k;
        EXPECT_GT(wet.back(), 3.0 * wet.front()) << "type " << type;
    }
}

TEST(RenderMidi, AMidiFileCutShortPlaysUpToTheCutWithOneWarning) {
    // Volume to 0 at once and back to 127 at half a second; the file ends inside the second
    // controller message, so the output stays silent.
    TMidiFileWriter midi;
    midi.Events.push_back({0, {0xB0, 7, 0}});
    midi.Events.push_back({480, {0xB0, 7, 127}});
    // The track holds the 7-byte tempo event, 4 bytes for the first event (a one-byte delta), 5
    // for the second (the two-byte delta 480) and 4 for the end marker: 20 bytes. Dropping the
    // last 6 removes the end marker and the second event's two data bytes, leaving 14 bytes while
    // the length field still says 20.
    std::vector<std::uint8_t> bytes = midi.Bytes();
    bytes.erase(bytes.end() - 6, bytes.end());
    const std::string mid = TempPath("cut.mid");
    std::ofstream(mid, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    const std::string in = makeInput("cut_in.wav", 44100), out = TempPath("cut_out.wav");
    const TRun run =
        RunCli(renderArgs({"--set", "Volume=127", "--midi", mid, "--tail", "0", in, out}));
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    // The whole of stderr must be exactly this one warning line, with the byte counts traced
    // above.
    EXPECT_EQ(Lines(run.Err), std::vector<std::string>{
                                  "brindle: render: warning: " + mid +
                                  ": track 1 of 1 is cut short: 14 of 20 bytes; the events read "
                                  "up to there are played"});
    const AudioData output = ReadAudioFile(out);
    // Only the first message, which sets the volume to 0, is played. The output stays at zero
    // after the ramp.
    for (long long i = 5 * kLag; i < output.Frames(); ++i)
        ASSERT_EQ(output.Interleaved[std::size_t(2 * i)], 0.0f) << i;
}

TEST(RenderMidi, BadMidiInputSaysWhyInOneLine) {
    const std::string in = makeInput("bad_in.wav", 1000), out = TempPath("bad_out.wav");
    const std::string foreign = TempPath("foreign.mid");
    // The content does not start with the MIDI header tag, so it is refused both as --midi and as
    // --map.
    std::ofstream(foreign) << "RIFF\x10\0\0\0WAVEfmt ";
    TMidiFileWriter midi;
    midi.Events.push_back({0, {0xB0, 7, 0}});
    const std::string type2 = TempPath("type2.mid");
    // A single track labelled type 2, which the reader must refuse even though the track is well
    // formed.
    midi.Write(type2, 2);
    // A data byte where the status belongs: the former reader aborted on such a file.
    std::vector<std::uint8_t> bytes = midi.Bytes();
    // The header chunk and the track chunk's tag and length take 14 + 8 = 22 bytes, and the tempo
    // event takes 7 more. Index 30 therefore skips the first event's delta and lands on its status
    // byte, which becomes a data byte.
    bytes[22 + 7 + 1] = 0x7F;
    const std::string broken = TempPath("broken.mid");
    std::ofstream(broken, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    struct TCase {
        std::vector<std::string> Args;
        int Exit;
        const char* Says;
    };
    // "--cc 1:7=64" has no @time and counts as a malformed option (exit 2). The other cases are
    // refusals of a value or file (exit 1).
    const TCase cases[] = {
        {{"--midi", foreign}, 1, "foreign.mid: not a standard MIDI file"},
        {{"--midi", TempPath("missing.mid")}, 1, "missing.mid: No such file"},
        {{"--midi", type2}, 1, "MIDI file type 2 is not supported"},
        {{"--midi", broken},
         1,
         "broken.mid: track 1 of 1, byte 30: data byte 0x7F where a status byte belongs"},
        {{"--cc", "17:7=0@1"}, 1, "CH 1..16"},
        {{"--cc", "1:7=128@1"}, 1, "NUM and VALUE 0..127"},
        {{"--cc", "1:7=64"}, 2, "--cc"},
        {{"--map", foreign}, 1, "foreign.mid: not a controller map"},
    };
    for (const TCase& c : cases) {
        std::vector<std::string> args = c.Args;
        args.push_back(in);
        args.push_back(out);
        const TRun run = RunCli(renderArgs(args));
        // The case's file or --cc value is printed when the exit code is wrong.
        EXPECT_EQ(run.ExitCode, c.Exit) << c.Args[1];
        EXPECT_NE(run.Err.find(c.Says), std::string::npos) << run.Err;
        // Only the exit-1 refusals must be a single line. Usage errors may print more.
        if (c.Exit == 1) {
            EXPECT_EQ(Lines(run.Err).size(), 1u) << run.Err;
        }
        // No case may leave an output file behind.
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

} // namespace
