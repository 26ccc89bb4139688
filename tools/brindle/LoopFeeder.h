#pragma once
// Plays a stereo loop through a plug-in block by block for an audio device's callback: each
// call fills interleaved output frames from processReplacing, the loop wrapping around. Every
// buffer is allocated before the first call; Fill allocates nothing, takes no lock and throws
// nothing, so it may run on the audio thread.

#include <cstdint>
#include <vector>

namespace brindle::cli {

class TLoopFeeder {
public:
    // The plug-in's processReplacing as the feeder calls it.
    using TProcess = void (*)(void* Context, float** Inputs, float** Outputs, std::int32_t Frames);

    // Interleaved holds the loop, Channels samples a frame (1: the same signal on both sides;
    // more: the first two). No block given to Process is longer than MaxBlock.
    TLoopFeeder(const std::vector<float>& Interleaved, int Channels, int MaxBlock, TProcess Process,
                void* Context);

    // Writes Frames stereo frames (left, right) to Out.
    void Fill(float* Out, int Frames);
    long long Position() const { return Next; }
    long long LoopFrames() const { return static_cast<long long>(Left.size()); }

private:
    std::vector<float> Left, Right;
    std::vector<float> InLeft, InRight, OutLeft, OutRight;
    int MaxBlock;
    TProcess Process;
    void* Context;
    long long Next = 0;
};

} // namespace brindle::cli
