// The MIDI-file reader of `brindle render --midi` on files built byte by byte: valid files of
// both types and both divisions placed by their tempo maps (times worked out by hand), broken
// files refused in one plain line, files ending early played up to the cut with one warning, and
// mutated files that made the former library reader abort.

#include "tools/brindle/MidiFile.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace brindle::cli {
namespace {

using brindle::test::TempPath;
using TBytes = std::vector<std::uint8_t>;

// Bytes from hex digits; blanks are for reading only.
TBytes Hex(std::string_view text) {
    TBytes bytes;
    std::string digits;
    for (const char c : text)
        if (c != ' ')
            digits += c;
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        bytes.push_back(std::uint8_t(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return bytes;
}

TBytes Text(std::string_view text) {
    return TBytes(text.begin(), text.end());
}

TBytes operator+(TBytes a, const TBytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A chunk of Type whose length field says Length (its body's own length unless given).
TBytes Chunk(std::string_view type, const TBytes& body, std::int64_t length = -1) {
    const auto n = std::uint32_t(length < 0 ? std::int64_t(body.size()) : length);
    return Text(type) +
           TBytes{std::uint8_t(n >> 24), std::uint8_t(n >> 16), std::uint8_t(n >> 8),
                  std::uint8_t(n)} +
           body;
}

TBytes Header(int type, int tracks, int division) {
    return Chunk("MThd", {0, std::uint8_t(type), std::uint8_t(tracks >> 8), std::uint8_t(tracks),
                          std::uint8_t(division >> 8), std::uint8_t(division)});
}

TBytes Track(std::string_view hex) {
    return Chunk("MTrk", Hex(hex));
}

const std::string kPath = "song.mid";

struct TExpected {
    double Seconds;
    std::array<unsigned char, 3> Bytes;
};

void ExpectEvents(const TMidiFileContents& contents, const std::vector<TExpected>& expected) {
    ASSERT_EQ(contents.Events.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const TMidiFileEvent& event = contents.Events[i];
        EXPECT_NEAR(event.Seconds, expected[i].Seconds, 1e-9) << "event " << i;
        for (const int rate : {44100, 48000})
            EXPECT_EQ(SecondsToFrame(event.Seconds, rate), std::llround(expected[i].Seconds * rate))
                << "event " << i << " at " << rate << " Hz";
        for (int b = 0; b < 3; ++b)
            EXPECT_EQ(event.Bytes[b], expected[i].Bytes[std::size_t(b)])
                << "event " << i << " byte " << b;
    }
}

struct TValidCase {
    const char* Name;
    TBytes File;
    std::vector<TExpected> Events;
};

// Every file here is whole and plays without a warning. Times: at a tempo of T microseconds a
// quarter note and D ticks a quarter, a tick lasts T / D microseconds.
const std::vector<TValidCase>& ValidCases() {
    static const std::vector<TValidCase> cases = {
        {// 96 ticks a quarter; 500000 us until tick 144 (1/192 s a tick), then 750000 us
         // (1/128 s a tick). Running status carries across the note messages, the program
         // change and the pressure (one data byte) and across a real-time byte, but not across
         // the sysex and meta events. Bytes after the end-of-track event are not read.
         "type0_tempo_running_status_sysex_meta",
         Header(0, 1, 96) + Track("00 FF 03 04 4C 65 61 64" // track name "Lead"
                                  "00 FF 51 03 07 A1 20"    // tempo 500000
                                  "00 90 3C 64"             // tick 0
                                  "60 3E 64"                // tick 96: 0.5 s
                                  "00 F0 03 43 10 F7"       // sysex
                                  "30 80 3C 00"             // tick 144: 0.75 s
                                  "00 FF 51 03 0B 71 B0"    // tempo 750000
                                  "81 00 80 3E 00"          // tick 272: 0.75 + 1.0
                                  "00 FF 01 02 68 69"       // text "hi"
                                  "00 F7 02 F3 01"          // sysex escape
                                  "83 60 C5 07"             // tick 752: 1.75 + 3.75
                                  "0A D5 40"                // tick 762: 5.5 + 10/128
                                  "00 F8"                   // real-time byte
                                  "05 50"                   // tick 767: 5.5 + 15/128
                                  "00 FF 2F 00 90 3C 64"),  // end of track, then garbage
         {{0.0, {0x90, 0x3C, 0x64}},
          {0.5, {0x90, 0x3E, 0x64}},
          {0.75, {0x80, 0x3C, 0x00}},
          {1.75, {0x80, 0x3E, 0x00}},
          {5.5, {0xC5, 0x07, 0x00}},
          {5.578125, {0xD5, 0x40, 0x00}},
          {5.6171875, {0xD5, 0x50, 0x00}}}},
        {// 480 ticks a quarter; track 0 holds the tempo map: 500000 us (1/960 s a tick) until
         // tick 960 (1 s), then 250000 us (1/1920 s a tick). Events of tracks 1 and 2 at the
         // same tick keep the tracks' order.
         "type1_tempo_map_in_track_0",
         Header(1, 3, 480) +
             Track("00 FF 51 03 07 A1 20"
                   "87 40 FF 51 03 03 D0 90" // tick 960: tempo 250000
                   "00 FF 2F 00") +
             Track("00 B0 07 64"    // tick 0
                   "83 60 B0 0A 40" // tick 480: 0.5 s
                   "87 40 B0 07 00" // tick 1440: 1 + 480/1920
                   "00 FF 2F 00") +
             Track("83 60 91 40 7F" // tick 480: 0.5 s
                   "8F 00 81 40 00" // tick 2400: 1 + 1440/1920
                   "00 FF 2F 00"),
         {{0.0, {0xB0, 0x07, 0x64}},
          {0.5, {0xB0, 0x0A, 0x40}},
          {0.5, {0x91, 0x40, 0x7F}},
          {1.25, {0xB0, 0x07, 0x00}},
          {1.75, {0x81, 0x40, 0x00}}}},
        {// A header of 8 bytes (2 of a later revision), a chunk of an unknown type and a track
         // without its end-of-track event; 96 ticks a quarter at the default 120 a minute.
         "longer_header_unknown_chunk_no_end_event",
         Chunk("MThd", Hex("0000 0001 0060 0000")) + Chunk("XFIH", Hex("01 02 03")) +
             Track("00 90 3C 64 60 80 3C 00"),
         {{0.0, {0x90, 0x3C, 0x64}}, {0.5, {0x80, 0x3C, 0x00}}}},
        {// SMPTE time, 25 frames a second of 40 ticks: 1000 ticks a second; tempo has no say.
         "smpte_25_fps",
         Header(0, 1, 0xE728) + Track("00 FF 51 03 0F 42 40"
                                      "00 90 3C 64"
                                      "87 68 80 3C 00" // tick 1000: 1 s
                                      "8B 5C 90 3E 64" // tick 2500: 2.5 s
                                      "00 FF 2F 00"),
         {{0.0, {0x90, 0x3C, 0x64}}, {1.0, {0x80, 0x3C, 0x00}}, {2.5, {0x90, 0x3E, 0x64}}}},
        {// SMPTE time at "29" frames a second, the 29.97 (30000/1001) of drop-frame time code,
         // of 100 ticks: tick 2997 falls at 2997 * 1001 / 3000000 s.
         "smpte_29_97_fps",
         Header(0, 1, 0xE364) + Track("97 35 B0 07 7F 00 FF 2F 00"),
         {{0.999999, {0xB0, 0x07, 0x7F}}}},
    };
    return cases;
}

TEST(MidiFile, ValidFilesPlaceEveryChannelMessageByTheTempoMap) {
    for (const TValidCase& c : ValidCases()) {
        SCOPED_TRACE(c.Name);
        const TMidiFileContents contents = ReadMidiFileBytes(c.File, kPath);
        EXPECT_EQ(contents.Warnings, std::vector<std::string>{});
        ExpectEvents(contents, c.Events);
    }
}

// The message of a file the reader refuses; fails the test when it reads the file.
std::string Refusal(const TBytes& file) {
    try {
        ReadMidiFileBytes(file, kPath);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    ADD_FAILURE() << "the file was read";
    return {};
}

// One line of printable ASCII: no byte of the file reaches the message raw.
bool IsPlainLine(const std::string& message) {
    for (const char c : message)
        if (c < 0x20 || c > 0x7E)
            return false;
    return !message.empty();
}

struct TBrokenCase {
    const char* Name;
    TBytes File;
    const char* Says; // after "song.mid: "
};

TEST(MidiFile, BrokenFilesAreRefusedInOnePlainLine) {
    // Tracks of a one-track file start at byte 22 (header 14, chunk header 8).
    const TBrokenCase cases[] = {
        {"not_midi", Text("RIFF") + Hex("10000000") + Text("WAVE"),
         "not a standard MIDI file (no MThd header)"},
        {"header_cut_short", Hex("4D546864 00000006 0001"),
         "the MThd header is cut short (10 of 14 bytes)"},
        {"header_length_4", Chunk("MThd", Hex("0000 0001 0060"), 4) + Track("00 FF 2F 00"),
         "the MThd header length is 4 (6 or more)"},
        {"type_2", Header(2, 1, 96) + Track("00 FF 2F 00"),
         "MIDI file type 2 is not supported (types 0 and 1 are)"},
        {"zero_tracks", Header(1, 0, 96), "the header declares no tracks"},
        {"type_0_of_two_tracks", Header(0, 2, 96) + Track("00 FF 2F 00") + Track("00 FF 2F 00"),
         "a type 0 file holds one track; the header declares 2"},
        {"no_track_after_header", Header(1, 2, 96),
         "the file ends before its first track (the header declares 2)"},
        {"huge_header_length", Chunk("MThd", Hex("0000 0001 0060"), 0xFFFFFFF0) + Track("00"),
         "the file ends before its first track (the header declares 1)"},
        {"division_0", Header(0, 1, 0) + Track("00 FF 2F 00"),
         "the division is 0 ticks a quarter note"},
        {"smpte_27_fps", Header(0, 1, 0xE528) + Track("00 FF 2F 00"),
         "the division gives SMPTE time at 27 frames a second (24, 25, 29 or 30)"},
        {"smpte_0_ticks", Header(0, 1, 0xE700) + Track("00 FF 2F 00"),
         "the division gives SMPTE time with no ticks a frame"},
        {"variable_length_of_5_bytes", Header(0, 1, 96) + Track("FF FF FF FF 7F 90 3C 64"),
         "track 1 of 1, byte 22: a variable-length number longer than 4 bytes"},
        {"data_byte_as_first_status", Header(1, 2, 96) + Track("00 FF 2F 00") + Track("00 3C 64"),
         "track 2 of 2, byte 35: data byte 0x3C where a status byte belongs (no running status "
         "is in effect)"},
        {"running_status_after_meta",
         Header(0, 1, 96) + Track("00 90 3C 64 00 FF 01 01 41 00 3E 64"),
         "track 1 of 1, byte 32: data byte 0x3E where a status byte belongs (no running status "
         "is in effect)"},
        {"status_byte_among_data", Header(0, 1, 96) + Track("00 90 3C 90 40 00"),
         "track 1 of 1, byte 25: status byte 0x90 where a data byte of the 0x90 message belongs"},
        {"sysex_past_the_track", Header(0, 1, 96) + Track("00 F0 82 2C 01 02 F7"),
         "track 1 of 1, byte 23: a system exclusive message of 300 bytes runs past the end of "
         "the track (3 left)"},
        {"huge_meta_length", Header(0, 1, 96) + Track("00 FF 01 FF FF FF 7F 41"),
         "track 1 of 1, byte 23: a meta event of 268435455 bytes runs past the end of the "
         "track (1 left)"},
        {"track_ends_inside_an_event", Header(0, 1, 96) + Track("00 90 3C 64 00 90 3C"),
         "track 1 of 1, byte 26: the track ends inside an event"},
        {"tempo_of_2_bytes", Header(0, 1, 96) + Track("00 FF 51 02 07 A1 00 FF 2F 00"),
         "track 1 of 1, byte 23: a tempo event of 2 bytes (a tempo takes 3)"},
        {"tempo_of_0", Header(0, 1, 96) + Track("00 FF 51 03 00 00 00 00 FF 2F 00"),
         "track 1 of 1, byte 23: a tempo of 0 microseconds a quarter note"},
        // A name that is not UTF-8, then a fault: the message names the fault alone.
        {"non_utf8_track_name", Header(0, 1, 96) + Track("00 FF 03 04 FF FE C3 28 00 90 C3 28"),
         "track 1 of 1, byte 32: status byte 0xC3 where a data byte of the 0x90 message "
         "belongs"},
    };
    for (const TBrokenCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string message = Refusal(c.File);
        EXPECT_EQ(message, kPath + ": " + c.Says);
        EXPECT_TRUE(IsPlainLine(message)) << message;
    }
}

struct TCutShortCase {
    const char* Name;
    TBytes File;
    std::vector<TExpected> Events;
    const char* Warning; // after "song.mid: "
};

TEST(MidiFile, FilesEndingEarlyArePlayedUpToTheCutWithOneWarning) {
    const TCutShortCase cases[] = {
        {"second_track_missing",
         Header(1, 2, 96) + Track("00 90 3C 64 00 FF 2F 00"),
         {{0.0, {0x90, 0x3C, 0x64}}},
         "the file ends after track 1 of 2: track 2 is missing; the events read up to there "
         "are played"},
        // The note-off cut in two at the end is dropped.
        {"track_cut_short",
         Header(0, 1, 96) + Chunk("MTrk", Hex("00 90 3C 64 60 80 3C"), 4096),
         {{0.0, {0x90, 0x3C, 0x64}}},
         "track 1 of 1 is cut short: 7 of 4096 bytes; the events read up to there are played"},
        {"huge_track_length",
         Header(0, 1, 96) + Chunk("MTrk", Hex("00 90 3C 64"), 0xFFFFFFFF),
         {{0.0, {0x90, 0x3C, 0x64}}},
         "track 1 of 1 is cut short: 4 of 4294967295 bytes; the events read up to there are "
         "played"},
        {"sysex_cut_by_the_end",
         Header(0, 1, 96) + Chunk("MTrk", Hex("00 B0 07 10 00 F0 82 2C 01"), 310),
         {{0.0, {0xB0, 0x07, 0x10}}},
         "track 1 of 1 is cut short: 9 of 310 bytes; the events read up to there are played"},
        {"cut_in_track_2_of_4",
         Header(1, 4, 96) + Track("00 90 3C 64 00 FF 2F 00") + Chunk("MTrk", Hex("00 B0"), 100),
         {{0.0, {0x90, 0x3C, 0x64}}},
         "track 2 of 4 is cut short: 2 of 100 bytes, and tracks 3 to 4 are missing; the events "
         "read up to there are played"},
        // Only what follows the end-of-track event is missing: every event plays.
        {"cut_after_end_of_track",
         Header(0, 1, 96) + Chunk("MTrk", Hex("00 90 3C 64 00 FF 2F 00"), 64),
         {{0.0, {0x90, 0x3C, 0x64}}},
         "track 1 of 1 is cut short after its end-of-track event: 8 of 64 bytes; the events read "
         "up to there are played"},
    };
    for (const TCutShortCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TMidiFileContents contents = ReadMidiFileBytes(c.File, kPath);
        ExpectEvents(contents, c.Events);
        EXPECT_EQ(contents.Warnings, std::vector<std::string>{kPath + ": " + c.Warning});
    }
}

// Files that made the former library reader abort (an assertion, or a read past its buffer),
// mutated from one valid type 1 file: a tempo track and a track of a sysex, a note with running
// status and its note-off. Each now gives its events and warning, or its one-line refusal.
struct TFormerAbortCase {
    const char* Name;
    const char* File; // hex
    bool Refused;
    std::size_t Events;
    const char* Outcome; // the refusal or the warning (none when null), after "song.mid: "
};

TEST(MidiFile, FilesThatMadeTheFormerReaderAbortGiveEventsOrOneLine) {
    const TFormerAbortCase cases[] = {
        // An escaped sysex packet (0xF7 and its length) in a valid file.
        {"escaped_sysex",
         "4D546864000000060001000200604D54726B0000000B00FF510307A12000FF2F004D54726B0000001B00F0"
         "03431012F700903C64603E6400F70201F730803C0000FF2F00",
         false, 3, nullptr},
        // The note's status became a data byte right after the sysex.
        {"data_byte_after_sysex",
         "4D546864000000060001000200604D54726B0000000B00FF510307A12000FF2F004D54726B0000001600F0"
         "03431012F7007F3C64603E6430803C0000FF2F00",
         true, 0,
         "track 2 of 2, byte 49: data byte 0x7F where a status byte belongs (no running status "
         "is in effect)"},
        // The end-of-track length became the first byte of a longer number.
        {"end_of_track_length_cut",
         "4D546864000000060001000200604D54726B0000000B00FF510307A12000FF6F004D54726B0000001600F0"
         "03431012F700903C64603E6430803C0000FF2F80",
         true, 0, "track 2 of 2, byte 59: the track ends inside an event"},
        // The second track's length gained its top bit.
        {"track_length_of_2_gib",
         "4D546864000000060001000200604D54726B0000000B00FF7F0307A12000FF2F004D54726B8000001600F0"
         "03431012F700903C64603E6430803C0000FF2F00",
         false, 3,
         "track 2 of 2 is cut short after its end-of-track event: 22 of 2147483670 bytes; the "
         "events read up to there are played"},
        // Cut after the sysex status.
        {"cut_after_sysex_status",
         "4D546864000000060001000200604D54726B0000000B00FF510307A12000FF2F004D54726B0000001600F0",
         false, 0,
         "track 2 of 2 is cut short: 2 of 22 bytes; the events read up to there are played"},
        // Cut inside the tempo track, after the status of its first meta event.
        {"cut_inside_the_tempo_track", "4D546864000000060001000200604D54726B0000000B00FF", false, 0,
         "track 1 of 2 is cut short: 2 of 11 bytes, and track 2 is missing; the events read up "
         "to there are played"},
    };
    for (const TFormerAbortCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TBytes file = Hex(c.File);
        if (c.Refused) {
            EXPECT_EQ(Refusal(file), kPath + ": " + c.Outcome);
            continue;
        }
        const TMidiFileContents contents = ReadMidiFileBytes(file, kPath);
        EXPECT_EQ(contents.Events.size(), c.Events);
        EXPECT_EQ(contents.Warnings, c.Outcome ? std::vector<std::string>{kPath + ": " + c.Outcome}
                                               : std::vector<std::string>{});
    }
}

TEST(MidiFile, ReadingFromAPathSaysWhyItCannot) {
    const std::string missing = TempPath("no_such.mid");
    try {
        ReadMidiFileAt(missing);
        ADD_FAILURE() << "a missing file was read";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), missing + ": No such file or directory");
    }
    // A file past the size limit is refused while it is read (sparse: no disk space used).
    const std::string large = TempPath("large.mid");
    {
        const TBytes start = Header(0, 1, 96);
        std::ofstream(large, std::ios::binary)
            .write(reinterpret_cast<const char*>(start.data()), std::streamsize(start.size()));
    }
    std::filesystem::resize_file(large, kMidiFileMaxBytes + 1);
    try {
        ReadMidiFileAt(large);
        ADD_FAILURE() << "a file past the limit was read";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()),
                  large + ": larger than 32 MiB, too large for a MIDI file");
    }
    std::filesystem::remove(large);
}

// Writes the valid files above as the seed corpus of the reader's fuzz target (scripts/fuzz)
// below $BRINDLE_FUZZ_SEEDS/midi_file. Skipped when that is not set.
TEST(MidiFile, FuzzSeeds) {
    const char* target = std::getenv("BRINDLE_FUZZ_SEEDS");
    if (!target)
        GTEST_SKIP() << "BRINDLE_FUZZ_SEEDS is not set";
    const std::filesystem::path folder = std::filesystem::path(target) / "midi_file";
    std::filesystem::create_directories(folder);
    for (const TValidCase& c : ValidCases())
        std::ofstream(folder / (std::string(c.Name) + ".mid"), std::ios::binary)
            .write(reinterpret_cast<const char*>(c.File.data()), std::streamsize(c.File.size()));
    EXPECT_FALSE(std::filesystem::is_empty(folder));
}

} // namespace
} // namespace brindle::cli
