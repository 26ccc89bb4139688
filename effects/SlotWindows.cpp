#include "effects/SlotWindows.h"

#include "dsp/CpuClones.h"
#include "dsp/VectorTypes.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace brindle {

namespace {

// Samples of weights worked out ahead of the sums, a stretch at a time.
constexpr int kStretch = 64;

// 2^52 + 2^51: added to a double x in 0 .. 2^31, it leaves the integer nearest to x (halves to
// even) in the low 32 bits of the sum's representation; the scalar window takes the sum less the
// shifter, the same integer.
constexpr double kShifter = 6755399441055744.0;
static_assert(std::endian::native == std::endian::little, "the low half of a double comes first");

using TFloat8 = float __attribute__((vector_size(32)));

// Lanes of floats as doubles, and the doubles' bits.
template <class TLanes> struct TWideOf;
template <> struct TWideOf<TFloat4> {
    using Doubles = double __attribute__((vector_size(32)));
    using Bits = std::uint64_t __attribute__((vector_size(32)));
};
template <> struct TWideOf<TFloat8> {
    using Doubles = double __attribute__((vector_size(64)));
    using Bits = std::uint64_t __attribute__((vector_size(64)));
};

// The shape table entries of triangle weights w (never above 1), lane by lane: entry
// nearest(w * kWindowSteps), entries beyond the table reading its end values. Only a negative
// (or NaN) w can fall beyond the table, and any negative w reads the same first entry as w = 0,
// so w is raised to 0 first and the index needs no bounds of its own.
// (w is taken and given back by reference: a vector of eight lanes is passed in memory where
// the processor kind has no such register.)
template <class TLanes, std::size_t... Lane>
[[gnu::always_inline]] inline void shapeEntries(TLanes& w, const float* shapeTable,
                                                std::index_sequence<Lane...>) {
    const TLanes zero{};
    w = w > zero ? w : zero;
    // The indices of all lanes at once, in doubles.
    using TWide = typename TWideOf<TLanes>::Doubles;
    using TWideBits = typename TWideOf<TLanes>::Bits;
    const TWide shifted = __builtin_convertvector(w, TWide) * double(kWindowSteps) + kShifter;
    const TWideBits index = reinterpret_cast<TWideBits>(shifted);
    // The lanes are gathered into a new vector, never written into one by one: a whole-vector
    // read of lanes just written singly stalls on every sample.
    w = TLanes{shapeTable[std::uint32_t(index[Lane])]...};
}

// The windows of all slots of both channels run side by side in one vector of floats (lane
// c * Count + g: slot g of channel c): every lane performs the scalar window's operations in the
// scalar order, so the weights are the scalar weights to the last bit. The weights of a stretch
// go to one row per lane, as doubles; then each sample's sum takes the channel's slots one after
// the other, as the plain loop does.
constexpr int kChannels = 2;

template <int Count, bool Shaped>
[[gnu::always_inline]] inline void addSlots(const TWindowedSlots* channels, const float* shapeTable,
                                            int n) {
    constexpr int kLanes = Count * kChannels;
    using TLanes = std::conditional_t<(kLanes <= 4), TFloat4, TFloat8>;
    TLanes phase{}, narrow{}, step{};
    for (int c = 0; c < kChannels; ++c)
        for (int g = 0; g < Count; ++g) {
            phase[c * Count + g] = channels[c].Phases[g];
            narrow[c * Count + g] = std::min(2.0f * channels[c].Widths[g], 1.0f);
            step[c * Count + g] = channels[c].PhaseStep;
        }
    const TLanes half = TLanes{} + 0.5f;
    const TLanes one = TLanes{} + 1.0f;
    alignas(32) double weights[kLanes][kStretch];
    for (int first = 0; first < n; first += kStretch) {
        const int length = std::min(n - first, kStretch);
        for (int k = 0; k < length; ++k) {
            TLanes w = phase < half ? 2.0f * phase : 2.0f * (one - phase);
            if constexpr (Shaped)
                shapeEntries(w, shapeTable, std::make_index_sequence<sizeof(TLanes) / 4>());
            const TLanes weight = w * (one - (one - w) * narrow);
            phase += step;
            phase = phase > one ? phase - one : phase;
#pragma GCC unroll 8
            for (int lane = 0; lane < kLanes; ++lane)
                weights[lane][k] = double(weight[lane]);
        }
        for (int c = 0; c < kChannels; ++c) {
            const double* out[Count];
            for (int g = 0; g < Count; ++g)
                out[g] = channels[c].Outputs[g] + first;
            double* s = channels[c].Sum + first;
            for (int k = 0; k < length; ++k) {
                double v = s[k];
                for (int g = 0; g < Count; ++g)
                    v += out[g][k] * weights[c * Count + g][k];
                s[k] = v;
            }
        }
    }
    for (int c = 0; c < kChannels; ++c)
        for (int g = 0; g < Count; ++g)
            channels[c].Phases[g] = phase[c * Count + g];
}

template <bool Shaped>
[[gnu::always_inline]] inline void addSlotsOf(const TWindowedSlots* channels, int count,
                                              const float* shapeTable, int n) {
    switch (count) {
    case 1:
        return addSlots<1, Shaped>(channels, shapeTable, n);
    case 2:
        return addSlots<2, Shaped>(channels, shapeTable, n);
    case 3:
        return addSlots<3, Shaped>(channels, shapeTable, n);
    default:
        return addSlots<4, Shaped>(channels, shapeTable, n);
    }
}

// Built for processors with AVX2 (eight lanes in one register) and without; the choice is made
// once, when the library loads. No fused multiply-add either way: the weights stay the scalar
// ones.
BRINDLE_CLONES("avx2", "default")
void addStereoSlots(const TWindowedSlots* channels, int count, const float* shapeTable, int n) {
    count = std::clamp(count, 0, kWindowedSlots);
    if (count == 0)
        return;
    if (shapeTable)
        addSlotsOf<true>(channels, count, shapeTable, n);
    else
        addSlotsOf<false>(channels, count, shapeTable, n);
}

} // namespace

void AddWindowedSlots(const TWindowedSlots& left, const TWindowedSlots& right, int count,
                      const float* shapeTable, int n) {
    const TWindowedSlots channels[kChannels] = {left, right};
    addStereoSlots(channels, count, shapeTable, n);
}

} // namespace brindle
