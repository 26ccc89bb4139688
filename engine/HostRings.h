#pragma once
// Rings between the host's blocks of any length and the engine's one-millisecond sub-blocks.
// Output lags input by L samples (the sub-block length when the rings were made), so a host
// block is always covered by sub-blocks already produced.

#include <array>
#include <cstdint>

namespace brindle {

class THostRings {
public:
    static constexpr int kRingLength = 8096;
    static constexpr int kChannels = 2;

    // Zeroes both rings and sets the positions so that output lags input by `lag` samples.
    void Allocate(int lag);

    // Copies F frames of host input into the input rings; tells whether any sample is non-zero.
    bool WriteInput(const float* const* inputs, int frames) noexcept;
    // Whether another sub-block is needed before F frames can be handed to the host.
    bool NeedsSubBlock(int frames) const noexcept { return OutputAvailable < frames - Lag; }
    // Moves one sub-block of S frames from the input rings into interleaved doubles.
    void ReadSubBlock(double* interleaved, int frames) noexcept;
    // Appends one sub-block of S interleaved frames to the output rings (zeros when null).
    void WriteSubBlock(const double* interleaved, int frames) noexcept;
    // Hands F frames to the host, replacing or adding to its buffers; tells whether any sample
    // exceeds 0.00001 in magnitude.
    bool ReadOutput(float* const* outputs, int frames, bool accumulate) noexcept;

    int Lag = 0;
    std::int32_t OutputAvailable = 0;

private:
    struct Ring {
        std::array<float, kRingLength> Samples{};
        int WritePos = 0;
        int ReadPos = 0;
    };
    std::array<Ring, kChannels> Inputs;
    std::array<Ring, kChannels> Outputs;
};

} // namespace brindle
