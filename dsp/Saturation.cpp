#include "dsp/Saturation.h"

#include "dsp/CpuClones.h"
#include "dsp/VectorTypes.h"

#include <cstdint>
#include <limits>
namespace brindle {

namespace {

// Four lanes: (a0, a1, b0, b1) of the two-lane form, so the sums are the same to the last bit;
// one instruction per step where the processor has wide vectors, two otherwise.
using TDoubleQuad = double __attribute__((vector_size(32)));
using TInt64Quad = std::int64_t __attribute__((vector_size(32)));

constexpr std::int64_t kMagnitudeBits = std::numeric_limits<std::int64_t>::max();

// Lanes 0 and 1 sum samples 4k and 4k + 1, lanes 2 and 3 samples 4k + 2 and 4k + 3; the tail
// of fewer than four samples is added in order after the lanes.
[[gnu::always_inline]] inline double sumOf(const double* samples, int n) {
    const TInt64Quad magnitude = {kMagnitudeBits, kMagnitudeBits, kMagnitudeBits, kMagnitudeBits};
    TDoubleQuad lanes = {0.0, 0.0, 0.0, 0.0};
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        TDoubleQuad x;
        std::memcpy(&x, samples + i, sizeof x);
        lanes += reinterpret_cast<TDoubleQuad>(reinterpret_cast<TInt64Quad>(x) & magnitude);
    }
    double sum = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
    for (; i < n; ++i)
        sum += std::fabs(samples[i]);
    return sum;
}

} // namespace

BRINDLE_CLONES("avx2", "default") double SumOfMagnitudes(const double* samples,
                                                                         int n) {
    return sumOf(samples, n);
}

BRINDLE_CLONES("avx2", "default") double
SumOfMagnitudes(const double* left, const double* right, int n) {
    return sumOf(left, n) + sumOf(right, n);
}

void SaturateState(double* values, std::size_t count, double limit) {
    for (std::size_t i = 0; i < count; ++i) {
        if (!std::isfinite(values[i])) {
            for (std::size_t k = 0; k < count; ++k)
                values[k] = 0.0;
            return;
        }
    }
    for (std::size_t i = 0; i < count; ++i)
        values[i] = limit * saturateLoop(values[i] / limit);
}

} // namespace brindle
