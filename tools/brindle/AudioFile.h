#pragma once
// Reading and writing audio files for the command-line host (libsndfile: WAV, AIFF, FLAC, OGG).

#include <memory>
#include <string>
#include <vector>

namespace brindle::cli {

enum class SampleFormat { Float32, Pcm24, Pcm16 };

struct AudioData {
    int SampleRate = 44100;
    int Channels = 2;
    // How the file stored its samples (compressed and 32-bit integer files count as float: the
    // nearest format the command writes without loss).
    SampleFormat Format = SampleFormat::Float32;
    std::vector<float> Interleaved; // frames * Channels samples
    long long Frames() const { return Channels > 0 ? (long long)Interleaved.size() / Channels : 0; }
};

// "16-bit", "24-bit" or "32-bit float".
const char* SampleFormatName(SampleFormat Format);

// An audio file read a piece at a time.
class TAudioReader {
public:
    // Opens Path; throws std::runtime_error("PATH: reason") when it cannot.
    explicit TAudioReader(const std::string& Path);
    ~TAudioReader();
    TAudioReader(const TAudioReader&) = delete;
    TAudioReader& operator=(const TAudioReader&) = delete;

    int SampleRate() const;
    int Channels() const;
    // How the file stores its samples (as AudioData::Format).
    SampleFormat Format() const;
    // The length the file's header gives; a damaged file may hold fewer. A file whose header
    // gives no length (an Ogg file cut short, for which the library reports the largest count)
    // gives kUnknownFrames: far beyond any real file, yet small enough to add to.
    long long Frames() const;
    static constexpr long long kUnknownFrames = 1LL << 40;
    // Reads up to Count frames (Count * Channels() samples) into Interleaved; the number read,
    // fewer than Count only at the end of the file.
    long long Read(float* Interleaved, long long Count);

private:
    struct TState;
    std::unique_ptr<TState> State;
};

// An audio file written a piece at a time to a temporary file beside its path, which takes the
// path's place only on Commit: dropped before (a failure, an exception), it removes the
// temporary file and leaves any old file as it was. The container and headers are those of
// WriteAudioFile. Every failure throws std::runtime_error("PATH: reason").
class TAudioWriter {
public:
    // The frames handed to the encoder at a time: the Vorbis encoder takes the frames of one
    // call on its stack, and its blocks (so its output) depend on how the frames are divided.
    static constexpr long long kPieceFrames = 65536;

    TAudioWriter(const std::string& Path, int SampleRate, int Channels, SampleFormat Format);
    ~TAudioWriter();
    TAudioWriter(const TAudioWriter&) = delete;
    TAudioWriter& operator=(const TAudioWriter&) = delete;

    // Appends Frames frames (Frames * Channels samples), kPieceFrames at a time.
    void Write(const float* Interleaved, long long Frames);
    // Starts the disk's writeback of what Write has written so far (TAtomicFile::StartWriteback).
    void StartWriteback();
    // Completes the file, flushes it to disk and moves it over Path.
    void Commit();

private:
    struct TState;
    std::unique_ptr<TState> State;
};

// Reads a whole file; throws std::runtime_error("PATH: reason") when it cannot.
AudioData ReadAudioFile(const std::string& path);

// Writes a whole file, the container chosen by the extension (.wav .aif .aiff .flac .ogg), in
// Format where the container stores one (Ogg holds Vorbis whatever Format says; FLAC holds
// integers only and stores float as 24-bit, see CanHold). WAV files carry the headers every reader
// takes without a word: 24-bit in the extensible format, float with the extension size field
// non-PCM formats need. The data goes to a temporary file beside the target, renamed over it only
// when complete, so a failure never leaves a partial file behind (TAudioWriter). Throws
// std::runtime_error("PATH: reason").
void WriteAudioFile(const std::string& path, const AudioData& data, SampleFormat format);

// Whether the extension names a container WriteAudioFile knows.
bool IsKnownAudioExtension(const std::string& path);
// Whether the container of path stores a sample format of the writer's choice (not Ogg Vorbis).
bool HasSampleFormat(const std::string& path);
// Whether the container of path can store Format (FLAC stores no float).
bool CanHold(const std::string& path, SampleFormat Format);

// A short generated stereo loop (drums, bass and a chord) used when no input file is given.
AudioData MakeDemoLoop(int sampleRate, double seconds);

} // namespace brindle::cli
