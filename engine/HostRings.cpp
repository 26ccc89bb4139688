#include "engine/HostRings.h"

#include <algorithm>
#include <cmath>

namespace brindle {
namespace {

int wrap(int pos) {
    return pos >= THostRings::kRingLength ? pos - THostRings::kRingLength : pos;
}

// Calls Run(ring position, offset into the frames, count) for the one or two unbroken stretches
// of F frames from ring position Pos on, and returns the position after them.
template <class F> int inStretches(int Pos, int Frames, F&& Run) {
    int done = 0;
    while (done < Frames) {
        const int count = std::min(Frames - done, THostRings::kRingLength - Pos);
        Run(Pos, done, count);
        done += count;
        Pos = wrap(Pos + count);
    }
    return Pos;
}

// Output samples above 0.00001 in magnitude count as active; for a float that is the same as
// being above the largest float not above 0.00001, so the test needs no conversion.
const float kActiveBelow = [] {
    const float nearest = float(0.00001);
    return double(nearest) > 0.00001 ? std::nextafter(nearest, 0.0f) : nearest;
}();

} // namespace

void THostRings::Allocate(int lag) {
    Lag = lag;
    OutputAvailable = 0;
    for (Ring& ring : Inputs)
        ring = Ring{};
    for (Ring& ring : Outputs) {
        ring = Ring{};
        ring.ReadPos = kRingLength - lag;
    }
}

bool THostRings::WriteInput(const float* const* inputs, int frames) noexcept {
    bool active = false;
    for (int c = 0; c < kChannels; ++c) {
        Ring& ring = Inputs[c];
        ring.WritePos = inStretches(ring.WritePos, frames, [&](int pos, int from, int count) {
            const float* in = inputs[c] + from;
            std::copy_n(in, count, ring.Samples.data() + pos);
            int nonZero = 0; // a count, not a flag: the loop vectorises
            for (int i = 0; i < count; ++i)
                nonZero += in[i] != 0.0f;
            active |= nonZero > 0;
        });
    }
    return active;
}

void THostRings::ReadSubBlock(double* interleaved, int frames) noexcept {
    // Both channels move together, at the first ring's read position.
    const int pos = inStretches(Inputs[0].ReadPos, frames, [&](int at, int from, int count) {
        const float* left = Inputs[0].Samples.data() + at;
        const float* right = Inputs[1].Samples.data() + at;
        double* out = interleaved + 2 * from;
        for (int i = 0; i < count; ++i) {
            out[2 * i] = left[i];
            out[2 * i + 1] = right[i];
        }
    });
    Inputs[0].ReadPos = pos;
    Inputs[1].ReadPos = pos;
}

void THostRings::WriteSubBlock(const double* interleaved, int frames) noexcept {
    const int pos = inStretches(Outputs[0].WritePos, frames, [&](int at, int from, int count) {
        float* left = Outputs[0].Samples.data() + at;
        float* right = Outputs[1].Samples.data() + at;
        if (!interleaved) {
            std::fill_n(left, count, 0.0f);
            std::fill_n(right, count, 0.0f);
            return;
        }
        const double* in = interleaved + 2 * from;
        for (int i = 0; i < count; ++i) {
            left[i] = float(in[2 * i]);
            right[i] = float(in[2 * i + 1]);
        }
    });
    Outputs[0].WritePos = pos;
    Outputs[1].WritePos = pos;
    OutputAvailable += frames;
}

bool THostRings::ReadOutput(float* const* outputs, int frames, bool accumulate) noexcept {
    bool active = false;
    for (int c = 0; c < kChannels; ++c) {
        Ring& ring = Outputs[c];
        ring.ReadPos = inStretches(ring.ReadPos, frames, [&](int pos, int from, int count) {
            const float* samples = ring.Samples.data() + pos;
            float* out = outputs[c] + from;
            int above = 0; // a count, not a flag: the loop vectorises
            for (int i = 0; i < count; ++i)
                above += std::fabs(samples[i]) > kActiveBelow;
            if (accumulate)
                for (int i = 0; i < count; ++i)
                    out[i] += samples[i];
            else
                std::copy_n(samples, count, out);
            active |= above > 0;
        });
    }
    OutputAvailable -= frames;
    return active;
}

} // namespace brindle
