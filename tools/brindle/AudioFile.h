#pragma once
// Reading and writing audio files for the command-line host (libsndfile: WAV, AIFF, FLAC, OGG).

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

// Reads a whole file; throws std::runtime_error("PATH: reason") when it cannot.
AudioData ReadAudioFile(const std::string& path);

// Writes a whole file, the container chosen by the extension (.wav .aif .aiff .flac .ogg), in
// Format where the container stores one (Ogg holds Vorbis whatever Format says; FLAC holds
// integers only and stores float as 24-bit, see CanHold). WAV files carry the headers every reader
// takes without a word: 24-bit in the extensible format, float with the extension size field
// non-PCM formats need. The data goes to a temporary file beside the target, renamed over it only
// when complete, so a failure never leaves a partial file behind. Throws std::runtime_error("PATH:
// reason").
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
