// The README's examples, run exactly as written: every `build/brindle` command of its ```sh
// blocks, with build/brindle standing for the built command, in a folder of their own that holds
// the inputs they name. A new example is covered as soon as it is written; one that fails (an
// option renamed, a value out of range, an input the test does not make) fails here.

#include "tools/CliRunner.h"
#include "tools/OldBankFile.h"
#include "tools/brindle/AudioFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using brindle::cli::AudioData;
using brindle::cli::SampleFormat;
using brindle::cli::WriteAudioFile;

constexpr std::string_view kCommand = "build/brindle";

// The commands of the README's ```sh blocks, lines ending in '\' joined with the next.
std::vector<std::string> ShellCommands(const std::string& readme) {
    std::vector<std::string> commands;
    std::istringstream lines(readme);
    bool inShell = false;
    std::string line, pending;
    while (std::getline(lines, line)) {
        if (line.rfind("```", 0) == 0) {
            inShell = !inShell && line == "```sh";
            continue;
        }
        if (!inShell)
            continue;
        if (!line.empty() && line.back() == '\\') {
            pending += line.substr(0, line.size() - 1);
            continue;
        }
        commands.push_back(pending + line);
        pending.clear();
    }
    return commands;
}

// The parts of Command joined by "&&" that run the brindle command (on its own or sourced); a
// part that sets up or builds the tree is left to scripts/setup's own run.
std::vector<std::string> BrindleParts(const std::string& command) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    while (from <= command.size()) {
        const std::size_t to = std::min(command.find("&&", from), command.size());
        std::string part = command.substr(from, to - from);
        part.erase(0, part.find_first_not_of(' '));
        if (part.rfind(kCommand, 0) == 0 || part.rfind("source <(" + std::string(kCommand), 0) == 0)
            parts.push_back(part);
        from = to + 2;
    }
    return parts;
}

// A one-second stereo test signal: a decaying 220 Hz tone every quarter second.
AudioData TestSignal() {
    AudioData audio;
    const int frames = audio.SampleRate;
    for (int i = 0; i < frames; ++i) {
        const double t = double(i % (audio.SampleRate / 4)) / audio.SampleRate;
        const float s = float(0.4 * std::exp(-12.0 * t) * std::sin(2.0 * M_PI * 220.0 * t));
        audio.Interleaved.push_back(s);
        audio.Interleaved.push_back(-s);
    }
    return audio;
}

// A standard MIDI file, type 0: middle C for a beat, then a "Volume" controller.
std::vector<std::uint8_t> SongMid() {
    const std::vector<std::uint8_t> track = {0x00, 0x90, 60, 100, 0x60, 0x80, 60,   0,
                                             0x00, 0xB0, 7,  90,  0x00, 0xFF, 0x2F, 0x00};
    std::vector<std::uint8_t> file = {
        'M', 'T', 'h', 'd', 0,   0,   0,   6, 0, 0, 0,
        1,   0,   96,  'M', 'T', 'r', 'k', 0, 0, 0, std::uint8_t(track.size())};
    file.insert(file.end(), track.begin(), track.end());
    return file;
}

// The inputs the examples name, in Folder.
void MakeInputs(const std::string& folder) {
    const AudioData signal = TestSignal();
    WriteAudioFile(folder + "in.wav", signal, SampleFormat::Float32);
    WriteAudioFile(folder + "in.flac", signal, SampleFormat::Pcm24);
    const auto write = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
        std::ofstream(folder + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    };
    AudioData surround; // 5.1: the signal in front, silence elsewhere
    surround.Channels = 6;
    for (long long i = 0; i < signal.Frames(); ++i)
        for (int channel = 0; channel < 6; ++channel)
            surround.Interleaved.push_back(channel < 2 ? signal.Interleaved[std::size_t(2 * i)]
                                                       : 0.0f);
    WriteAudioFile(folder + "surround.wav", surround, SampleFormat::Pcm24);
    write("song.mid", SongMid());
    write("old.pch", OldPchBytes());
}

TEST(ReadmeExamples, EveryBrindleExampleRunsAsWritten) {
    const std::string readme = ReadFile(std::string(BRINDLE_SOURCE_DIR) + "/README.md");
    ASSERT_FALSE(readme.empty());
    const std::string folder = TempPath("readme/");
    std::filesystem::create_directories(folder);
    MakeInputs(folder);

    int ran = 0;
    std::vector<std::string> skipped;
    for (const std::string& command : ShellCommands(readme)) {
        for (std::string part : BrindleParts(command)) {
            // `edit` opens a window and runs until it is closed.
            const std::size_t verb = part.find(kCommand) + kCommand.size();
            if (part.compare(verb, 6, " edit ") == 0) {
                skipped.push_back(part);
                continue;
            }
            const std::string example = part, built = Quote(BRINDLE_CLI_PATH);
            for (std::size_t at = part.find(kCommand); at != std::string::npos;
                 at = part.find(kCommand, at + built.size()))
                part.replace(at, kCommand.size(), built);
            const TRun run = RunProgram("bash", {"-c", "cd " + Quote(folder) + " && " + part});
            EXPECT_EQ(run.ExitCode, 0) << example << "\n" << run.Err;
            ++ran;
        }
    }
    // The README shows the verbs with their inputs and outputs; fewer examples mean the blocks
    // were not found.
    EXPECT_GE(ran, 15);
    EXPECT_EQ(skipped.size(), 2u); // the two `edit` lines
    // What the examples write stays in their folder, and each example that writes a file wrote it.
    for (const char* written :
         {"brindle-demo.wav", "out.wav", "out.flac", "hall.wav", "Long Hall.fxp", "long-hall.wav",
          "bank.wav", "bank12.wav", "midi.wav", "front.wav", "my.fxb", "old.fxb", "gallery.png",
          "delay.png", "hall.png"})
        EXPECT_TRUE(std::filesystem::exists(folder + written)) << written;
}

} // namespace
