#pragma once
// The render comparison every other format's build passes: `brindle render` through that
// format's interface writes exactly the samples the VST 2.x build gives, for a table of
// settings, block sizes, controllers and a MIDI file.

#include "CliRunner.h"
#include "tools/brindle/AudioFile.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A type 0 MIDI file at 96 ticks per quarter (120 bpm): a volume fade, pan moves, a modulation
// wheel and notes, spread over a second.
std::string WriteMidiFile() {
    const std::vector<std::uint8_t> events = {
        0x00, 0xB0, 7,    100, // volume
        0x30, 0xB0, 10,   20,  // pan, 48 ticks later
        0x10, 0xB0, 1,    90,  // modulation wheel
        0x05, 0x90, 60,   100, // note on
        0x40, 0xB0, 7,    40,  // volume down
        0x21, 0x80, 60,   0,   // note off
        0x13, 0xE0, 0,    80,  // pitch bend
        0x60, 0xB0, 7,    127, // volume up
        0x00, 0xFF, 0x2F, 0,   // end of track
    };
    std::vector<std::uint8_t> file = {
        'M', 'T', 'h', 'd', 0,   0,   0,   6, 0, 0, 0,
        1,   0,   96,  'M', 'T', 'r', 'k', 0, 0, 0, std::uint8_t(events.size())};
    file.insert(file.end(), events.begin(), events.end());
    const std::string path = TempPath("format_song.mid");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    return path;
}

struct TRenderCase {
    const char* Name;
    std::vector<std::string> Args;
};

// Renders every case with brindle.so and with Plugin (another format's build, by Name) and
// compares the samples.
inline void ExpectRendersLikeTheVstBuild(const std::string& Plugin, const std::string& Name) {
    using brindle::cli::AudioData;
    using brindle::cli::ReadAudioFile;
    const std::string midi = WriteMidiFile();
    const std::vector<std::string> chain = {
        "--set", "FxPower=On", "--set", "Reverb On=On",        "--set", "Reverb Mix=120",
        "--set", "DlyOn=On",   "--set", "DlyLFBK=120",         "--set", "ChrsOn=On",
        "--set", "PhsOn=On",   "--set", "Dist Power Switch=On"};
    std::vector<TRenderCase> cases = {
        {"the demo", {"--demo-seconds", "1"}},
        {"the demo, odd blocks, float",
         {"--demo-seconds", "1", "--block-size", "333", "--bits", "32f"}},
        {"a chain with controllers",
         {"--demo-seconds", "1", "--cc", "1:7=30@0.2", "--cc", "1:10=100@0.5", "--cc",
          "1:1=64@0.51"}},
        {"a MIDI file at 90 bpm", {"--demo-seconds", "1.5", "--midi", midi, "--tempo", "90"}},
        {"latency kept, normalised values",
         {"--demo-seconds", "0.5", "--no-latency-compensation", "--set-norm", "0=0.3", "--tail",
          "0.2"}},
    };
    cases[2].Args.insert(cases[2].Args.end(), chain.begin(), chain.end());
    cases[3].Args.insert(cases[3].Args.end(), chain.begin(), chain.end());
    int number = 0;
    for (const TRenderCase& c : cases) {
        std::string files[2];
        const std::string plugins[2] = {BRINDLE_SO_PATH, Plugin};
        for (int format = 0; format < 2; ++format) {
            files[format] = TempPath(Name + "_cli_" + std::to_string(number) + "_" +
                                     std::to_string(format) + ".wav");
            std::vector<std::string> args = {"render", "--plugin", plugins[format]};
            args.insert(args.end(), c.Args.begin(), c.Args.end());
            args.push_back(files[format]);
            const TRun run = RunCli(args);
            ASSERT_EQ(run.ExitCode, 0) << c.Name << ": " << run.Err;
        }
        // The samples and their format, bit for bit (a float file's header carries the time it
        // was written).
        const AudioData vst = ReadAudioFile(files[0]), other = ReadAudioFile(files[1]);
        EXPECT_GT(vst.Interleaved.size(), 20000u) << c.Name;
        EXPECT_EQ(vst.Format, other.Format) << c.Name;
        EXPECT_EQ(vst.SampleRate, other.SampleRate) << c.Name;
        ASSERT_EQ(vst.Interleaved.size(), other.Interleaved.size()) << c.Name;
        EXPECT_EQ(std::memcmp(vst.Interleaved.data(), other.Interleaved.data(),
                              vst.Interleaved.size() * sizeof(float)),
                  0)
            << c.Name << ": the " << Name << " render differs";
        ++number;
    }
}

} // namespace
