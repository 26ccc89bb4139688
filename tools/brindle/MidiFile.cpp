#include "tools/brindle/MidiFile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace brindle::cli {

namespace {

// What the reader does with a file that breaks the format, decided as a musician would expect:
// - A header that cannot be read, type 2, no tracks, a type 0 file of several tracks or a
//   division without ticks: the file is refused, as nothing in it can be placed in time.
// - Bytes inside a track the format does not allow (a data byte while no running status is in
//   effect, a variable-length number of more than four bytes, a status byte among the data bytes
//   of a message, a length running past the end of a whole track, an event cut in two by the end
//   of a whole track, a tempo that is not three bytes or is zero): the file is refused, as the
//   events after the fault cannot be placed and half a song played without a word would mislead.
// - A file that ends early (its last track shorter than its chunk length says, or fewer tracks
//   than the header declares): what was read is played, an event cut in two at the end dropped,
//   with one warning saying what was read and what is missing (even when only bytes after the
//   end-of-track event are missing: the file is not what its header says). A file that ends
//   before its first track is refused.
// A track may lack its end-of-track event (its chunk length ends it); bytes after that event and
// chunks after the declared tracks are not read; chunks of other types are skipped.

constexpr std::uint32_t kDefaultTempo = 500000; // microseconds a quarter note: 120 a minute
constexpr std::size_t kHeaderBytes = 14;        // "MThd", length, type, tracks, division
constexpr std::size_t kChunkHeaderBytes = 8;    // four-letter type and 32-bit length
constexpr std::uint8_t kMetaEndOfTrack = 0x2F;
constexpr std::uint8_t kMetaTempo = 0x51;

// A channel message at its tick, before the tempo map places it.
struct TTickEvent {
    std::uint64_t Tick;
    unsigned char Bytes[3];
};

struct TTempoChange {
    std::uint64_t Tick;
    std::uint32_t MicrosecondsPerQuarter;
};

// Thrown by the byte readers when the bytes of a track end inside an event.
struct TEndInsideEvent {};

std::string Hex(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value & 0xFFu);
    return text;
}

std::uint32_t BigEndian(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t count) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < count; ++i)
        value = value << 8 | bytes[at + i];
    return value;
}

// Data bytes after a status byte: channel messages, then system common and real-time bytes
// (which a file should not hold; they are read past).
int DataByteCount(std::uint8_t status) {
    if (status < 0xF0)
        return (status & 0xE0) == 0xC0 ? 1 : 2; // program change and channel pressure take one
    if (status == 0xF1 || status == 0xF3)
        return 1;
    return status == 0xF2 ? 2 : 0;
}

// "tracks 3 to 5 are missing" or "track 3 is missing".
std::string MissingTracks(int first, int last) {
    if (first == last)
        return "track " + std::to_string(first) + " is missing";
    return "tracks " + std::to_string(first) + " to " + std::to_string(last) + " are missing";
}

class TMidiFileReader {
public:
    TMidiFileReader(std::span<const std::uint8_t> bytes, const std::string& path)
        : Bytes(bytes), Path(path) {}

    TMidiFileContents Read() {
        ReadHeader();
        std::size_t chunk = FirstChunk;
        int tracksRead = 0;
        std::string cutShort; // what the last track lacks, when the file ends inside it
        while (tracksRead < DeclaredTracks && chunk <= Bytes.size() &&
               Bytes.size() - chunk >= kChunkHeaderBytes) {
            const std::size_t begin = chunk + kChunkHeaderBytes;
            const std::uint32_t length = BigEndian(Bytes, chunk + 4, 4);
            const std::size_t held = std::min<std::size_t>(length, Bytes.size() - begin);
            const bool isTrack = std::memcmp(&Bytes[chunk], "MTrk", 4) == 0;
            if (isTrack) {
                ++tracksRead;
                TrackNumber = tracksRead;
                const bool ended = ReadTrack(begin, begin + held, held < length);
                if (held < length)
                    cutShort = "track " + std::to_string(tracksRead) + " of " +
                               std::to_string(DeclaredTracks) + " is cut short" +
                               (ended ? " after its end-of-track event" : "") + ": " +
                               std::to_string(held) + " of " + std::to_string(length) + " bytes";
            }
            if (held < length)
                break;
            chunk = begin + held;
        }
        if (tracksRead == 0)
            Fail("the file ends before its first track (the header declares " +
                 std::to_string(DeclaredTracks) + ")");
        TMidiFileContents contents;
        if (!cutShort.empty() || tracksRead < DeclaredTracks) {
            std::string warning = Path + ": ";
            if (!cutShort.empty())
                warning += cutShort;
            if (tracksRead < DeclaredTracks) {
                if (cutShort.empty())
                    warning += "the file ends after track " + std::to_string(tracksRead) + " of " +
                               std::to_string(DeclaredTracks) + ": ";
                else
                    warning += ", and ";
                warning += MissingTracks(tracksRead + 1, DeclaredTracks);
            }
            contents.Warnings.push_back(warning + "; the events read up to there are played");
        }
        contents.Events = PlaceInTime();
        return contents;
    }

private:
    [[noreturn]] void Fail(const std::string& reason) const {
        throw std::runtime_error(Path + ": " + reason);
    }
    [[noreturn]] void FailInTrack(std::size_t at, const std::string& reason) const {
        Fail("track " + std::to_string(TrackNumber) + " of " + std::to_string(DeclaredTracks) +
             ", byte " + std::to_string(at) + ": " + reason);
    }

    void ReadHeader() {
        if (Bytes.size() < 4 || std::memcmp(Bytes.data(), "MThd", 4) != 0)
            Fail("not a standard MIDI file (no MThd header)");
        if (Bytes.size() < kHeaderBytes)
            Fail("the MThd header is cut short (" + std::to_string(Bytes.size()) + " of " +
                 std::to_string(kHeaderBytes) + " bytes)");
        const std::uint32_t length = BigEndian(Bytes, 4, 4);
        if (length < kHeaderBytes - kChunkHeaderBytes)
            Fail("the MThd header length is " + std::to_string(length) + " (6 or more)");
        // A longer header keeps fields of a later revision; they are skipped. A length past the
        // file's end leaves no room for a track, which the chunk loop finds.
        FirstChunk = kChunkHeaderBytes + std::size_t(length);
        const std::uint32_t type = BigEndian(Bytes, 8, 2);
        DeclaredTracks = int(BigEndian(Bytes, 10, 2));
        const std::uint32_t division = BigEndian(Bytes, 12, 2);
        if (type > 1)
            Fail("MIDI file type " + std::to_string(type) +
                 " is not supported (types 0 and 1 are)");
        if (DeclaredTracks == 0)
            Fail("the header declares no tracks");
        if (type == 0 && DeclaredTracks > 1)
            Fail("a type 0 file holds one track; the header declares " +
                 std::to_string(DeclaredTracks));
        if (division & 0x8000) {
            // SMPTE time: the high byte is minus the frames a second (29 stands for the 29.97
            // of drop-frame time code), the low byte the ticks a frame; tempo events do not
            // change it.
            const int framesPerSecond = -int(std::int8_t(division >> 8));
            const int ticksPerFrame = int(division & 0xFF);
            if (framesPerSecond != 24 && framesPerSecond != 25 && framesPerSecond != 29 &&
                framesPerSecond != 30)
                Fail("the division gives SMPTE time at " + std::to_string(framesPerSecond) +
                     " frames a second (24, 25, 29 or 30)");
            if (ticksPerFrame == 0)
                Fail("the division gives SMPTE time with no ticks a frame");
            const double rate = framesPerSecond == 29 ? 30000.0 / 1001.0 : framesPerSecond;
            TicksPerSecond = rate * ticksPerFrame;
        } else {
            TicksPerQuarter = int(division);
            if (TicksPerQuarter == 0)
                Fail("the division is 0 ticks a quarter note");
        }
    }

    std::uint8_t NextByte() {
        if (Position >= TrackEnd)
            throw TEndInsideEvent{};
        return Bytes[Position++];
    }

    // A variable-length quantity: seven bits a byte, most significant first, the top bit set on
    // every byte but the last; four bytes at the most (28 bits).
    std::uint32_t ReadVariableLength() {
        const std::size_t at = Position;
        std::uint32_t value = 0;
        for (int count = 0; count < 4; ++count) {
            const std::uint8_t byte = NextByte();
            value = value << 7 | (byte & 0x7Fu);
            if (!(byte & 0x80))
                return value;
        }
        FailInTrack(at, "a variable-length number longer than 4 bytes");
    }

    // Passes over the Length bytes of a meta event or system exclusive message.
    void SkipLength(std::uint32_t length, const char* what, std::size_t at) {
        const std::size_t left = TrackEnd - Position;
        if (length > left) {
            if (TrackCutShort)
                throw TEndInsideEvent{};
            FailInTrack(at, std::string(what) + " of " + std::to_string(length) +
                                " bytes runs past the end of the track (" + std::to_string(left) +
                                " left)");
        }
        Position += length;
    }

    std::uint8_t DataByte(std::uint8_t status) {
        const std::size_t at = Position;
        const std::uint8_t byte = NextByte();
        if (byte & 0x80)
            FailInTrack(at, "status byte " + Hex(byte) + " where a data byte of the " +
                                Hex(status) + " message belongs");
        return byte;
    }

    // Reads the events of the track held in [Begin, End); CutShort when the file ends before
    // the chunk does. Answers whether the track's end-of-track event was read.
    bool ReadTrack(std::size_t begin, std::size_t end, bool cutShort) {
        Position = begin;
        TrackEnd = end;
        TrackCutShort = cutShort;
        std::uint64_t tick = 0;
        std::uint8_t running = 0; // the status of the last channel message; 0 when none holds
        std::size_t eventStart = begin;
        try {
            while (Position < TrackEnd) {
                eventStart = Position;
                tick += ReadVariableLength();
                const std::size_t statusAt = Position;
                std::uint8_t status = NextByte();
                std::uint8_t data[2] = {0, 0};
                int dataRead = 0;
                if (status < 0x80) {
                    if (!running)
                        FailInTrack(statusAt, "data byte " + Hex(status) +
                                                  " where a status byte belongs (no running "
                                                  "status is in effect)");
                    data[dataRead++] = status;
                    status = running;
                }
                if (status < 0xF0) {
                    running = status;
                    const int count = DataByteCount(status);
                    for (; dataRead < count; ++dataRead)
                        data[dataRead] = DataByte(status);
                    Events.push_back({tick, {status, data[0], data[1]}});
                } else if (status == 0xFF) {
                    // Meta and system exclusive events end any running status.
                    running = 0;
                    const std::uint8_t kind = NextByte();
                    const std::uint32_t length = ReadVariableLength();
                    const std::size_t dataAt = Position;
                    SkipLength(length, "a meta event", statusAt);
                    if (kind == kMetaEndOfTrack)
                        return true;
                    if (kind == kMetaTempo)
                        ReadTempo(tick, dataAt, length, statusAt);
                } else if (status == 0xF0 || status == 0xF7) {
                    running = 0;
                    SkipLength(ReadVariableLength(), "a system exclusive message", statusAt);
                } else {
                    // System common messages end running status; real-time bytes (0xF8 and
                    // up) leave it.
                    if (status < 0xF8)
                        running = 0;
                    for (int count = DataByteCount(status); dataRead < count; ++dataRead)
                        DataByte(status);
                }
            }
        } catch (const TEndInsideEvent&) {
            if (!TrackCutShort)
                FailInTrack(eventStart, "the track ends inside an event");
        }
        return false;
    }

    void ReadTempo(std::uint64_t tick, std::size_t at, std::uint32_t length, std::size_t eventAt) {
        if (length != 3)
            FailInTrack(eventAt,
                        "a tempo event of " + std::to_string(length) + " bytes (a tempo takes 3)");
        const std::uint32_t tempo = BigEndian(Bytes, at, 3);
        if (tempo == 0)
            FailInTrack(eventAt, "a tempo of 0 microseconds a quarter note");
        Tempos.push_back({tick, tempo});
    }

    // The events of every track in time order, at their seconds by the tempo map. Tempo events
    // of any track apply to all (a type 1 file keeps them in its first track); at the same tick
    // a later track's tempo wins.
    std::vector<TMidiFileEvent> PlaceInTime() {
        const auto byTick = [](const auto& a, const auto& b) { return a.Tick < b.Tick; };
        std::stable_sort(Events.begin(), Events.end(), byTick);
        std::stable_sort(Tempos.begin(), Tempos.end(), byTick);
        std::vector<TMidiFileEvent> placed;
        placed.reserve(Events.size());
        double secondsPerTick =
            TicksPerQuarter ? kDefaultTempo / (1e6 * TicksPerQuarter) : 1.0 / TicksPerSecond;
        double segmentSeconds = 0.0; // time at the tick of the tempo in effect
        std::uint64_t segmentTick = 0;
        std::size_t nextTempo = 0;
        for (const TTickEvent& event : Events) {
            for (; TicksPerQuarter && nextTempo < Tempos.size() &&
                   Tempos[nextTempo].Tick <= event.Tick;
                 ++nextTempo) {
                const TTempoChange& change = Tempos[nextTempo];
                segmentSeconds += double(change.Tick - segmentTick) * secondsPerTick;
                segmentTick = change.Tick;
                secondsPerTick = change.MicrosecondsPerQuarter / (1e6 * TicksPerQuarter);
            }
            placed.push_back({segmentSeconds + double(event.Tick - segmentTick) * secondsPerTick,
                              {event.Bytes[0], event.Bytes[1], event.Bytes[2]}});
        }
        return placed;
    }

    std::span<const std::uint8_t> Bytes;
    const std::string& Path;
    std::size_t FirstChunk = 0; // where the chunk after the header starts
    int DeclaredTracks = 0;
    int TicksPerQuarter = 0;     // of a metrical division; 0 for SMPTE time
    double TicksPerSecond = 0.0; // of SMPTE time
    // The track being read: its number from 1, the next byte, the end of its bytes in the file
    // and whether the file ends before its chunk does.
    int TrackNumber = 0;
    std::size_t Position = 0;
    std::size_t TrackEnd = 0;
    bool TrackCutShort = false;
    std::vector<TTickEvent> Events;
    std::vector<TTempoChange> Tempos;
};

} // namespace

TMidiFileContents ReadMidiFileBytes(std::span<const std::uint8_t> Bytes, const std::string& Path) {
    return TMidiFileReader(Bytes, Path).Read();
}

TMidiFileContents ReadMidiFileAt(const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    if (!in)
        throw std::runtime_error(Path + ": " + std::strerror(errno));
    std::vector<std::uint8_t> bytes;
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.insert(bytes.end(), buffer, buffer + in.gcount());
        if (bytes.size() > kMidiFileMaxBytes)
            throw std::runtime_error(Path + ": larger than " +
                                     std::to_string(kMidiFileMaxBytes >> 20) +
                                     " MiB, too large for a MIDI file");
    }
    if (in.bad())
        throw std::runtime_error(Path + ": cannot be read");
    return ReadMidiFileBytes(bytes, Path);
}

long long SecondsToFrame(double Seconds, int SampleRate) {
    // llround has no answer beyond the range of long long; such a time is past any render.
    const double frame = Seconds * SampleRate;
    return frame < 9.0e18 ? std::llround(frame) : 9'000'000'000'000'000'000LL;
}

} // namespace brindle::cli
