/*
 * Plays a decoded loop through a processing callback in blocks no longer than MaxBlock, copying
 * each block's two output channels into the caller's interleaved buffer. Next carries the loop
 * position from one Fill call to the next.
 */
#include "tools/brindle/LoopFeeder.h"

#include <algorithm>

namespace brindle::cli {

TLoopFeeder::TLoopFeeder(const std::vector<float>& Interleaved, int Channels, int Block,
                         TProcess ProcessCall, void* ProcessContext)
    : MaxBlock(std::max(Block, 1)), Process(ProcessCall), Context(ProcessContext) {
    // A channel count below 1 is treated as mono. Frames are whole: 10 samples at 3 channels give
    // 3 frames, and the last sample is dropped. A mono loop feeds its one channel to both sides.
    const int channels = std::max(Channels, 1);
    const std::size_t frames = Interleaved.size() / std::size_t(channels);
    Left.resize(frames);
    Right.resize(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        Left[i] = Interleaved[i * std::size_t(channels)];
        Right[i] = Interleaved[i * std::size_t(channels) + (channels > 1 ? 1 : 0)];
    }
    for (std::vector<float>* buffer : {&InLeft, &InRight, &OutLeft, &OutRight})
        buffer->assign(std::size_t(MaxBlock), 0.0f);
}

void TLoopFeeder::Fill(float* Out, int Frames) {
    const long long loop = LoopFrames();
    int done = 0;
    while (done < Frames) {
        // Fill(1000) with MaxBlock 512 processes 512 frames and then 488. Next wraps to 0 at the
        // end of the loop, so a 300-frame loop repeats within one call.
        const int block = std::min(MaxBlock, Frames - done);
        for (int i = 0; i < block; ++i) {
            // An empty loop plays silence through the plug-in (its tails still sound).
            InLeft[std::size_t(i)] = loop ? Left[std::size_t(Next)] : 0.0f;
            InRight[std::size_t(i)] = loop ? Right[std::size_t(Next)] : 0.0f;
            if (loop && ++Next == loop)
                Next = 0;
        }
        float* inputs[2] = {InLeft.data(), InRight.data()};
        float* outputs[2] = {OutLeft.data(), OutRight.data()};
        Process(Context, inputs, outputs, block);
        for (int i = 0; i < block; ++i) {
            Out[2 * (done + i)] = OutLeft[std::size_t(i)];
            Out[2 * (done + i) + 1] = OutRight[std::size_t(i)];
        }
        done += block;
    }
}

} // namespace brindle::cli
