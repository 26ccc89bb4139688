#include "dsp/Saturation.h"

#include "dsp/VectorTypes.h"

#include <cstdint>
#include <limits>
namespace brindle {

double SumOfMagnitudes(const double* samples, int n) {
    const TInt64Pair magnitudeBits = {std::numeric_limits<std::int64_t>::max(),
                                      std::numeric_limits<std::int64_t>::max()};
    TDoublePair a = {0.0, 0.0}, b = {0.0, 0.0};
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        TDoublePair x, y;
        std::memcpy(&x, samples + i, sizeof x);
        std::memcpy(&y, samples + i + 2, sizeof y);
        a += reinterpret_cast<TDoublePair>(reinterpret_cast<TInt64Pair>(x) & magnitudeBits);
        b += reinterpret_cast<TDoublePair>(reinterpret_cast<TInt64Pair>(y) & magnitudeBits);
    }
    double sum = (a[0] + a[1]) + (b[0] + b[1]);
    for (; i < n; ++i)
        sum += std::fabs(samples[i]);
    return sum;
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
