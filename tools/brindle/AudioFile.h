#pragma once
// Reading and writing audio files for the command-line host (libsndfile: WAV, AIFF, FLAC, OGG).

#include <string>
#include <vector>

namespace brindle::cli {

struct AudioData {
    int SampleRate = 44100;
    int Channels = 2;
    std::vector<float> Interleaved; // frames * Channels samples
    long long Frames() const { return Channels > 0 ? (long long)Interleaved.size() / Channels : 0; }
};

enum class SampleFormat { Float32, Pcm24, Pcm16 };

// Reads a whole file; throws std::runtime_error("PATH: reason") when it cannot.
AudioData ReadAudioFile(const std::string& path);

// Writes a whole file, the container chosen by the extension (.wav .aif .aiff .flac .ogg).
// The data goes to a temporary file beside the target, renamed over it only when complete, so
// a failure never leaves a partial file behind. Throws std::runtime_error("PATH: reason").
void WriteAudioFile(const std::string& path, const AudioData& data, SampleFormat format);

// Whether the extension names a container WriteAudioFile knows.
bool IsKnownAudioExtension(const std::string& path);

// A short generated stereo loop (drums, bass and a chord) used when no input file is given.
AudioData MakeDemoLoop(int sampleRate, double seconds);

} // namespace brindle::cli
