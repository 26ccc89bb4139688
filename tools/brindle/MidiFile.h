#pragma once
// Standard MIDI files (types 0 and 1) read from their bytes: the channel messages of every track,
// each at its time in seconds by the file's tempo map. The reader checks every length and every
// byte against what the file holds, allocates nothing a length claims, and reports a broken file
// as one line of plain text naming the file and the fault.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace brindle::cli {

// One channel message (0x80..0xEF) at its time from the start of the file.
struct TMidiFileEvent {
    double Seconds;
    unsigned char Bytes[3]; // status and one or two data bytes (0 when there is one)
};

struct TMidiFileContents {
    // In time order; events at the same time keep the order of their tracks, then of the file.
    std::vector<TMidiFileEvent> Events;
    // One line each, "PATH: what": what was read of a file cut short and what is missing.
    std::vector<std::string> Warnings;
};

// The largest file read, in bytes. Songs take a few hundred KiB; while a file is read its events
// may take about twenty times its size in memory (16 bytes for an event of 2), so a larger file
// is refused as soon as it is seen to be larger.
inline constexpr std::size_t kMidiFileMaxBytes = std::size_t(32) << 20;

// Reads a whole file held in Bytes; Path only names it in the messages. Throws
// std::runtime_error("PATH: reason") for a file that cannot be played.
TMidiFileContents ReadMidiFileBytes(std::span<const std::uint8_t> Bytes, const std::string& Path);
// Reads the file at Path (at most kMidiFileMaxBytes), then as above.
TMidiFileContents ReadMidiFileAt(const std::string& Path);

// The sample frame of a time, rounded to the nearest; times beyond any render stay in range.
long long SecondsToFrame(double Seconds, int SampleRate);

} // namespace brindle::cli
