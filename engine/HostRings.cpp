#include "engine/HostRings.h"

#include <cmath>

namespace brindle {
namespace {

int wrap(int pos) {
    return pos >= THostRings::kRingLength ? pos - THostRings::kRingLength : pos;
}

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
        int pos = ring.WritePos;
        for (int i = 0; i < frames; ++i) {
            const float x = inputs[c][i];
            active |= x != 0.0f;
            ring.Samples[pos] = x;
            pos = wrap(pos + 1);
        }
        ring.WritePos = pos;
    }
    return active;
}

void THostRings::ReadSubBlock(double* interleaved, int frames) noexcept {
    // Both channels move together, at the first ring's read position.
    int pos = Inputs[0].ReadPos;
    for (int i = 0; i < frames; ++i) {
        interleaved[2 * i] = Inputs[0].Samples[pos];
        interleaved[2 * i + 1] = Inputs[1].Samples[pos];
        pos = wrap(pos + 1);
    }
    Inputs[0].ReadPos = pos;
    Inputs[1].ReadPos = pos;
}

void THostRings::WriteSubBlock(const double* interleaved, int frames) noexcept {
    int pos = Outputs[0].WritePos;
    for (int i = 0; i < frames; ++i) {
        Outputs[0].Samples[pos] = interleaved ? float(interleaved[2 * i]) : 0.0f;
        Outputs[1].Samples[pos] = interleaved ? float(interleaved[2 * i + 1]) : 0.0f;
        pos = wrap(pos + 1);
    }
    Outputs[0].WritePos = pos;
    Outputs[1].WritePos = pos;
    OutputAvailable += frames;
}

bool THostRings::ReadOutput(float* const* outputs, int frames, bool accumulate) noexcept {
    bool active = false;
    for (int c = 0; c < kChannels; ++c) {
        Ring& ring = Outputs[c];
        int pos = ring.ReadPos;
        for (int i = 0; i < frames; ++i) {
            const float y = ring.Samples[pos];
            active |= std::fabs(double(y)) > 0.00001;
            outputs[c][i] = accumulate ? outputs[c][i] + y : y;
            pos = wrap(pos + 1);
        }
        ring.ReadPos = pos;
    }
    OutputAvailable -= frames;
    return active;
}

} // namespace brindle
