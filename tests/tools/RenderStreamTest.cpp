// `brindle render` reads its input ahead and writes its output as the audio comes, in pieces:
// the input comes through whole across its chunks and up to the end the file really has, the
// file is the one the whole-file writer makes of the same samples in every container, and a
// render that fails or dies part-way, after pieces were written, leaves neither its file nor a
// temporary one behind.

#include "tools/CliRunner.h"
#include "tools/brindle/AudioFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

using brindle::cli::AudioData;
using brindle::cli::ReadAudioFile;
using brindle::cli::SampleFormat;
using brindle::cli::WriteAudioFile;

// Two tones, one per channel, of `frames` frames at 44.1 kHz.
AudioData Tones(long long frames) {
    AudioData data;
    data.SampleRate = 44100;
    data.Channels = 2;
    data.Interleaved.resize(std::size_t(frames) * 2);
    for (long long i = 0; i < frames; ++i) {
        data.Interleaved[std::size_t(2 * i)] = float(0.4 * std::sin(double(i) * 0.031));
        data.Interleaved[std::size_t(2 * i + 1)] = float(0.3 * std::sin(double(i) * 0.017 + 1.0));
    }
    return data;
}

std::string WriteTones(const std::string& name, long long frames) {
    const std::string path = TempPath(name);
    WriteAudioFile(path, Tones(frames), SampleFormat::Float32);
    return path;
}

// A file's bytes with the time stamp of a float file's PEAK chunk (the time of writing) cleared.
std::string BytesWithoutTimeStamp(const std::string& path) {
    std::string bytes = ReadFile(path);
    constexpr std::size_t kHeaderArea = 512, kTimeStampAt = 12, kTimeStampSize = 4;
    if (const std::size_t peak = bytes.find("PEAK"); peak < kHeaderArea)
        bytes.replace(peak + kTimeStampAt, kTimeStampSize, kTimeStampSize, '\0');
    return bytes;
}

std::set<std::string> FileNames(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

TEST(RenderStream, TheFileIsTheOneTheWholeFileWriterMakesOfTheSameSamples) {
    // Longer than two of the writer's pieces, and ending part-way through a host block.
    const std::string in = WriteTones("stream_in.wav", 2 * 65536 + 20000);
    const std::vector<std::string> sound = {"render",    "--plugin",   BRINDLE_SO_PATH,
                                            "--set",     "FxPower=On", "--set",
                                            "ChrsOn=On", "--tail",     "0.2"};
    const auto render = [&](const std::vector<std::string>& bits, const std::string& out) {
        std::vector<std::string> args = sound;
        args.insert(args.end(), bits.begin(), bits.end());
        args.insert(args.end(), {in, out});
        const TRun run = RunCli(args);
        EXPECT_EQ(run.ExitCode, 0) << run.Err;
    };
    // The plug-in's output as it is: a float render.
    const std::string floatOut = TempPath("stream_float.wav");
    render({"--bits", "32f"}, floatOut);
    const AudioData samples = ReadAudioFile(floatOut);

    const struct {
        const char* Extension;
        std::vector<std::string> Bits;
        SampleFormat Format;
    } cases[] = {
        {".wav", {"--bits", "24"}, SampleFormat::Pcm24},
        {".wav", {"--bits", "32f"}, SampleFormat::Float32},
        {".aiff", {"--bits", "16"}, SampleFormat::Pcm16},
        {".flac", {"--bits", "24"}, SampleFormat::Pcm24},
        {".ogg", {}, SampleFormat::Float32},
    };
    for (const auto& c : cases) {
        const std::string name = "stream" + std::to_string(int(c.Format)) + c.Extension;
        SCOPED_TRACE(name);
        const std::string out = TempPath(name), whole = TempPath("whole_" + name);
        render(c.Bits, out);
        WriteAudioFile(whole, samples, c.Format);
        if (std::string(c.Extension) == ".ogg") // each Ogg stream gets a random serial number
            EXPECT_TRUE(ReadAudioFile(out).Interleaved == ReadAudioFile(whole).Interleaved);
        else
            EXPECT_TRUE(BytesWithoutTimeStamp(out) == BytesWithoutTimeStamp(whole));
        std::filesystem::remove(out);
        std::filesystem::remove(whole);
    }
    std::filesystem::remove(floatOut);
    std::filesystem::remove(in);
}

// A file of `frames` frames with a tone of its own on each channel (channel c: amplitude
// 0.1 * (c + 1)).
AudioData ChannelTones(int channels, long long frames) {
    AudioData data;
    data.SampleRate = 44100;
    data.Channels = channels;
    data.Interleaved.resize(std::size_t(frames) * std::size_t(channels));
    for (long long i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            data.Interleaved[std::size_t(i * channels + c)] =
                float(0.1 * (c + 1) * std::sin(double(i) * 0.03 * (c + 1)));
    return data;
}

// The input is read ahead a chunk (65536 frames) at a time while the blocks go through the
// plug-in: with the units off at unity the output is the chosen input channels sample for
// sample across every chunk's end, at block sizes that divide a chunk or not, up to a whole
// chunk. A FLAC file cut short holds fewer frames than its header says: the render finds its
// end before the block that reaches it and renders the frames it holds, no more.
TEST(RenderStream, TheInputComesThroughWholeAcrossChunksAndToTheEndItReallyHas) {
    constexpr long long kChunk = 65536;
    const struct {
        const char* Name;
        int Channels;
        long long Frames;
        bool CutShort; // the file keeps 60 % of its bytes
        std::vector<std::string> Args;
        int Left, Right; // input channels (from 0) expected on the output's left and right
    } cases[] = {
        {"stereo, cut short, blocks of 1000",
         2,
         3 * kChunk + 30000,
         true,
         {"--block", "1000"},
         0,
         1},
        {"six channels, cut short, the pair 3,5, blocks of a chunk",
         6,
         3 * kChunk + 500,
         true,
         {"--block", "65536", "--channels", "3,5"},
         2,
         4},
        {"mono, blocks of 7", 1, 2 * kChunk + 1234, false, {"--block", "7"}, 0, 0},
        {"stereo, exactly two chunks", 2, 2 * kChunk, false, {}, 0, 1},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string in = TempPath("ahead" + std::to_string(number) +
                                        (c.CutShort ? ".flac" : ".wav")),
                          out = TempPath("ahead" + std::to_string(number++) + "_out.wav");
        WriteAudioFile(in, ChannelTones(c.Channels, c.Frames), SampleFormat::Pcm24);
        if (c.CutShort)
            std::filesystem::resize_file(in, std::filesystem::file_size(in) * 6 / 10);
        const AudioData input = ReadAudioFile(in); // the frames the file holds
        if (c.CutShort) {
            ASSERT_LT(input.Frames(), c.Frames - kChunk) << "the file should end a chunk early";
            ASSERT_EQ(brindle::cli::TAudioReader(in).Frames(), c.Frames) << "the header's count";
        }
        std::vector<std::string> args = {"render", "--plugin",   BRINDLE_SO_PATH,
                                         "--set",  "Volume=127", "--tail",
                                         "0",      "--bits",     "32f"};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        args.insert(args.end(), {in, out});
        const TRun run = RunCli(args);
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        EXPECT_NE(run.Out.find("rendered " + std::to_string(input.Frames()) + " frames"),
                  std::string::npos)
            << run.Out;
        const AudioData output = ReadAudioFile(out);
        ASSERT_EQ(output.Frames(), input.Frames());
        const std::size_t width = std::size_t(c.Channels);
        // After the volume ramp, each side is its input channel.
        for (std::size_t i = 1000; i < std::size_t(input.Frames()); ++i) {
            ASSERT_NEAR(output.Interleaved[2 * i],
                        input.Interleaved[i * width + std::size_t(c.Left)], 1e-6)
                << i;
            ASSERT_NEAR(output.Interleaved[2 * i + 1],
                        input.Interleaved[i * width + std::size_t(c.Right)], 1e-6)
                << i;
        }
        std::filesystem::remove(in);
        std::filesystem::remove(out);
    }
}

// An Ogg file cut short gives no length in its header (the library reports the largest count)
// and, cut before its first pages end, nothing the library can read: the render reads what it
// holds (nothing), says so, and writes only the tail, where the header's count once overflowed
// the render's lengths.
TEST(RenderStream, AnOggFileCutShortRendersWhatItHolds) {
    const std::string in = TempPath("cut.ogg"), out = TempPath("cut_out.wav");
    WriteAudioFile(in, Tones(5 * 44100), SampleFormat::Float32);
    std::filesystem::resize_file(in, std::filesystem::file_size(in) / 2);
    ASSERT_EQ(brindle::cli::TAudioReader(in).Frames(), brindle::cli::TAudioReader::kUnknownFrames);
    const long long holds = ReadAudioFile(in).Frames();
    const TRun run = RunCli(
        {"render", "--plugin", BRINDLE_SO_PATH, "--tail", "0.5", "--bits", "32f", in, out});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const long long tail = 22050;
    EXPECT_NE(run.Out.find("rendered " + std::to_string(holds + tail) + " frames"),
              std::string::npos)
        << run.Out;
    EXPECT_NE(run.Out.find(", " + std::to_string(tail) + " of tail)"), std::string::npos)
        << run.Out;
    if (holds == 0) {
        EXPECT_NE(run.Err.find("holds no audio frames"), std::string::npos) << run.Err;
    }
    EXPECT_EQ(ReadAudioFile(out).Frames(), holds + tail);
    std::filesystem::remove(in);
    std::filesystem::remove(out);
}

// The Vorbis encoder works on the frames of one call on its stack: a minute's worth in one call
// overflowed it.
TEST(RenderStream, AMinuteOfOggIsWrittenWhole) {
    const std::string path = TempPath("minute.ogg");
    const long long frames = 60LL * 44100;
    WriteAudioFile(path, Tones(frames), SampleFormat::Float32);
    EXPECT_EQ(ReadAudioFile(path).Frames(), frames);
    std::filesystem::remove(path);
}

// The stand-in plug-in fails after 100000 frames, when the render has written its first piece:
// with NaN output the render fails with the reason, and killed it dies; either way the folder
// holds what it held before.
TEST(RenderStream, APluginFailingPartWayLeavesNoFileBehind) {
    const std::string in = WriteTones("fault_in.wav", 3 * 44100);
    const std::string folder = TempPath("fault-folder");
    std::filesystem::create_directories(folder);
    const std::string out = folder + "/out.wav";
    const struct {
        const char* What;
        const char* Fault;
        bool OldFile;
        int ExitCode;
        const char* Says; // on stderr
    } cases[] = {
        {"NaN, a new file", "nan", false, 1,
         "brindle: render: the plug-in produced a sample that is not a number"},
        {"NaN, over an old file", "nan", true, 1,
         "brindle: render: the plug-in produced a sample that is not a number"},
        {"killed, a new file", "kill", false, 128 + SIGKILL, ""},
        {"killed, over an old file", "kill", true, 128 + SIGKILL, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        if (c.OldFile)
            std::ofstream(out) << "old output";
        const TRun run =
            RunCli({"render", "--plugin", BRINDLE_FAULTY_PLUGIN_PATH, in, out, "--force"},
                   {std::string("BRINDLE_TEST_FAULT=") + c.Fault});
        EXPECT_EQ(run.ExitCode, c.ExitCode);
        EXPECT_NE(run.Err.find(c.Says), std::string::npos) << run.Err;
        EXPECT_EQ(FileNames(folder),
                  c.OldFile ? std::set<std::string>{"out.wav"} : std::set<std::string>{});
        if (c.OldFile) {
            EXPECT_EQ(ReadFile(out), "old output");
        }
        std::filesystem::remove(out);
    }
    std::filesystem::remove_all(folder);
    std::filesystem::remove(in);
}

} // namespace
