#include "effects/SlotWindows.h"

#include "dsp/CpuClones.h"
#include "dsp/VectorTypes.h"

#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace brindle {

namespace {

// A stretch of samples goes through three passes over small buffers. First the phases of all
// slots of both channels, sample after sample: the one chain from a sample to the next. Then the
// weights of those phases, eight at a time whatever sample and slot they belong to. Last the sums,
// four samples at a time, each channel's slots added one after the other as the plain loop adds
// them. Every weight goes through the scalar window's operations in the scalar order, so sums and
// phases are the scalar ones to the last bit.
constexpr int kStretch = 64;
constexpr int kChannels = 2;

using TFloat8 = float __attribute__((vector_size(32)));
using TInt8 = std::int32_t __attribute__((vector_size(32)));
using TDouble4 = double __attribute__((vector_size(32)));
using TDouble8 = double __attribute__((vector_size(64)));

// 2^52 + 2^51: added to a double x in 0 .. 2^31 and taken off again, it leaves the integer nearest
// to x (halves to even, in the default rounding mode), as the scalar window's nearbyint does.
constexpr double kShifter = 6755399441055744.0;

// The lanes of one sample: slot g of channel c in lane c * Stride + g, so that each channel's slots
// start a group of two or four lanes. Lanes beyond the slots run a window of phase 0 and step 0.
template <int Count> struct TLayout {
    static constexpr int Stride = Count <= 2 ? 2 : 4;
    static constexpr int Width = kChannels * Stride;
    using TLanes = std::conditional_t<Width == 4, TFloat4, TFloat8>;
};

// Vectors from and to memory. Vectors pass by reference only: their calling convention by value
// differs between the builds with and without wide registers.
template <class TVector, class T> void load(TVector& v, const T* p) {
    std::memcpy(&v, p, sizeof v);
}

template <class T, class TVector> void store(T* p, const TVector& v) {
    std::memcpy(p, &v, sizeof v);
}

template <class TMask> bool anyLane(const TMask& mask) {
    for (std::size_t lane = 0; lane < sizeof mask / sizeof mask[0]; ++lane)
        if (mask[lane])
            return true;
    return false;
}

// The phases of `length` samples, one row of lanes per sample, from `phase` on; `phase` and the
// row after the last get the phase after them. Each step adds the phase step and takes 1 off a
// phase above 1. In a stretch in which no phase passes 1 the wrap never acts and the phases are a
// chain of additions alone (the wrap's compare and choice take several times an addition's
// latency); whether one passed is seen at the end, and only then does the stretch run again with
// the wrap.
template <class TLanes>
[[gnu::always_inline]] inline void stepPhases(TLanes& phase, const TLanes& step, float* rows,
                                              int length) {
    constexpr int kWidth = sizeof(TLanes) / sizeof(float);
    const TLanes one = TLanes{} + 1.0f;
    TLanes p = phase;
    decltype(p > p) passed{};
    for (int k = 0; k < length; ++k) {
        store(rows + k * kWidth, p);
        p += step;
        passed |= p > one;
    }
    if (anyLane(passed)) {
        p = phase;
        for (int k = 0; k < length; ++k) {
            store(rows + k * kWidth, p);
            p += step;
            p = p > one ? p - one : p;
        }
    }
    store(rows + length * kWidth, p);
    phase = p;
}

// The triangle of phases p: 2p below 1/2, else 2(1 - p). The smaller of the two is the same value
// to the bit (below 1/2, 2p < 1 < 2(1 - p); from 1/2 on, 2(1 - p) <= 1 <= 2p; a NaN phase gives
// the NaN of 2(1 - p) either way), and a minimum is one instruction where a choice is three.
[[gnu::always_inline]] inline void triangle(const TFloat8& p, TFloat8& w) {
    const TFloat8 rising = 2.0f * p;
    const TFloat8 falling = 2.0f * (1.0f - p);
    w = rising < falling ? rising : falling;
}

// The shape table's indices of triangle weights w (never above 1): nearest(w * kWindowSteps),
// halves to even. A negative (or NaN) w reads the first entry, as w = 0 does, so it is raised to 0
// first and the index needs no bounds of its own. w * kWindowSteps is exact in doubles.
[[gnu::always_inline]] inline void shapeIndices(const TFloat8& w, TInt8& index) {
    const TFloat8 zero{};
    const TFloat8 raised = w > zero ? w : zero;
    const TDouble8 x = __builtin_convertvector(raised, TDouble8) * double(kWindowSteps);
    index = __builtin_convertvector((x + kShifter) - kShifter, TInt8);
}

// The window shapes, each applied to eight triangle weights in place: none (the plain triangle),
// the table read lane by lane, and the table read with one AVX2 gather.
struct TTriangle {
    [[gnu::always_inline]] void operator()(TFloat8&) const {}
};

struct TTableShape {
    const float* Table;
    [[gnu::always_inline]] void operator()(TFloat8& w) const {
        TInt8 i;
        shapeIndices(w, i);
        w = TFloat8{Table[i[0]], Table[i[1]], Table[i[2]], Table[i[3]],
                    Table[i[4]], Table[i[5]], Table[i[6]], Table[i[7]]};
    }
};

// The same indices with AVX2's own instructions: w raised to 0 by a maximum (which gives its
// second operand, 0, for a NaN w, as the choice above does), and the doubles rounded to integers
// in the current rounding mode, as adding and taking off the shifter rounds them.
struct TGatheredShape {
    const float* Table;
    [[gnu::target("avx2")]] void operator()(TFloat8& w) const {
        const __m256 raised = _mm256_max_ps(__m256(w), _mm256_setzero_ps());
        const __m256d steps = _mm256_set1_pd(double(kWindowSteps));
        const __m256d low = _mm256_mul_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(raised)), steps);
        const __m256d high =
            _mm256_mul_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(raised, 1)), steps);
        const __m256i index = _mm256_set_m128i(_mm256_cvtpd_epi32(high), _mm256_cvtpd_epi32(low));
        w = TFloat8(_mm256_i32gather_ps(Table, index, sizeof(float)));
    }
};

// The weights, as doubles, of `lanes` phases (a multiple of eight), each in the lane of the rows
// of `width` lanes it stands in; narrow holds min(2 width, 1) of each lane of eight.
template <class TShape>
[[gnu::always_inline]] inline void weighPhases(const float* phases, const TFloat8& narrow,
                                               const TShape& shape, double* weights, int lanes) {
    const TFloat8 one = TFloat8{} + 1.0f;
    for (int i = 0; i < lanes; i += 8) {
        TFloat8 p;
        load(p, phases + i);
        TFloat8 w;
        triangle(p, w);
        shape(w);
        const TFloat8 weight = w * (one - (one - w) * narrow);
        // Stored half by half: a whole vector of eight doubles would go through the stack.
        const TDouble8 wide = __builtin_convertvector(weight, TDouble8);
        store(weights + i, TDouble4(__builtin_shufflevector(wide, wide, 0, 1, 2, 3)));
        store(weights + i + 4, TDouble4(__builtin_shufflevector(wide, wide, 4, 5, 6, 7)));
    }
}

// Four rows of four lanes (from rows of `width` lanes) turned into four columns of four samples.
[[gnu::always_inline]] inline void transpose(const double* rows, int width, TDouble4* columns) {
    TDouble4 r0, r1, r2, r3;
    load(r0, rows);
    load(r1, rows + width);
    load(r2, rows + 2 * width);
    load(r3, rows + 3 * width);
    // Lanes 0 and 1 of rows 0 and 2, of rows 1 and 3; then lanes 2 and 3 of the same.
    const TDouble4 low02 = __builtin_shufflevector(r0, r2, 0, 1, 4, 5);
    const TDouble4 low13 = __builtin_shufflevector(r1, r3, 0, 1, 4, 5);
    const TDouble4 high02 = __builtin_shufflevector(r0, r2, 2, 3, 6, 7);
    const TDouble4 high13 = __builtin_shufflevector(r1, r3, 2, 3, 6, 7);
    columns[0] = __builtin_shufflevector(low02, low13, 0, 4, 2, 6);
    columns[1] = __builtin_shufflevector(low02, low13, 1, 5, 3, 7);
    columns[2] = __builtin_shufflevector(high02, high13, 0, 4, 2, 6);
    columns[3] = __builtin_shufflevector(high02, high13, 1, 5, 3, 7);
}

// Adds the weighted slot outputs of `length` samples from `first` on into each channel's sum:
// v = s[k]; v += out[0][k] * weight[0]; v += out[1][k] * weight[1]; ... in doubles.
template <int Count>
[[gnu::always_inline]] inline void addWeighted(const TWindowedSlots* channels,
                                               const double* weights, int first, int length) {
    constexpr int kStride = TLayout<Count>::Stride;
    constexpr int kWidth = TLayout<Count>::Width;
    double* sums[kChannels];
    const double* outputs[kChannels][Count];
    for (int c = 0; c < kChannels; ++c) {
        sums[c] = channels[c].Sum + first;
        for (int g = 0; g < Count; ++g)
            outputs[c][g] = channels[c].Outputs[g] + first;
    }
    int k = 0;
    for (; k + 4 <= length; k += 4) {
        TDouble4 columns[kWidth];
        for (int group = 0; group < kWidth; group += 4)
            transpose(weights + k * kWidth + group, kWidth, columns + group);
        for (int c = 0; c < kChannels; ++c) {
            TDouble4 v;
            load(v, sums[c] + k);
            for (int g = 0; g < Count; ++g) {
                TDouble4 out;
                load(out, outputs[c][g] + k);
                v += out * columns[c * kStride + g];
            }
            store(sums[c] + k, v);
        }
    }
    for (; k < length; ++k)
        for (int c = 0; c < kChannels; ++c) {
            double v = sums[c][k];
            for (int g = 0; g < Count; ++g)
                v += outputs[c][g][k] * weights[k * kWidth + c * kStride + g];
            sums[c][k] = v;
        }
}

template <int Count, class TShape>
[[gnu::always_inline]] inline void addSlots(const TWindowedSlots* channels, const TShape& shape,
                                            int n) {
    using TLanes = typename TLayout<Count>::TLanes;
    constexpr int kStride = TLayout<Count>::Stride;
    constexpr int kWidth = TLayout<Count>::Width;
    TLanes phase{}, step{};
    TFloat8 narrow{};
    for (int c = 0; c < kChannels; ++c)
        for (int g = 0; g < Count; ++g) {
            const int lane = c * kStride + g;
            phase[lane] = channels[c].Phases[g];
            step[lane] = channels[c].PhaseStep;
            for (int row = 0; row < 8; row += kWidth)
                narrow[row + lane] = std::min(2.0f * channels[c].Widths[g], 1.0f);
        }
    // One row more than the stretch: the phase after it, which the weights of rows of four lanes
    // read when the stretch is odd.
    alignas(32) float phases[(kStretch + 1) * kWidth];
    alignas(32) double weights[(kStretch + 1) * kWidth];
    for (int first = 0; first < n; first += kStretch) {
        const int length = std::min(n - first, kStretch);
        stepPhases(phase, step, phases, length);
        weighPhases(phases, narrow, shape, weights, (length * kWidth + 7) / 8 * 8);
        addWeighted<Count>(channels, weights, first, length);
    }
    for (int c = 0; c < kChannels; ++c)
        for (int g = 0; g < Count; ++g)
            channels[c].Phases[g] = phase[c * kStride + g];
}

template <class TShape>
[[gnu::always_inline]] inline void addSlotsOf(const TWindowedSlots* channels, int count,
                                              const TShape& shape, int n) {
    switch (count) {
    case 1:
        return addSlots<1>(channels, shape, n);
    case 2:
        return addSlots<2>(channels, shape, n);
    case 3:
        return addSlots<3>(channels, shape, n);
    default:
        return addSlots<4>(channels, shape, n);
    }
}

// Built for processors with AVX2 and without; the choice is made once, when the library loads.
// No fused multiply-add either way: the weights and sums stay the scalar ones.
BRINDLE_CLONES("avx2", "default")
void addStereoSlots(const TWindowedSlots* channels, int count, const float* shapeTable, int n) {
    if (shapeTable)
        addSlotsOf(channels, count, TTableShape{shapeTable}, n);
    else
        addSlotsOf(channels, count, TTriangle{}, n);
}

// The shaped windows where the processor gathers the table's entries in one instruction.
[[gnu::target("avx2")]] void addGatheredSlots(const TWindowedSlots* channels, int count,
                                              const float* shapeTable, int n) {
    addSlotsOf(channels, count, TGatheredShape{shapeTable}, n);
}

} // namespace

void AddWindowedSlots(const TWindowedSlots& left, const TWindowedSlots& right, int count,
                      const float* shapeTable, int n) {
    count = std::clamp(count, 0, kWindowedSlots);
    if (count == 0)
        return;
    const TWindowedSlots channels[kChannels] = {left, right};
    if (shapeTable && kProcessorHasAvx2)
        addGatheredSlots(channels, count, shapeTable, n);
    else
        addStereoSlots(channels, count, shapeTable, n);
}

} // namespace brindle
