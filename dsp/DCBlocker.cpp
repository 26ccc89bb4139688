/*
 * Sets the pole from the sample rate and runs the high pass in place, flushing tiny outputs.
 */
#include "dsp/DCBlocker.h"

#include <cmath>
#include <numbers>

namespace brindle {

void TDCBlocker::SetRate(double SampleRate) noexcept {
    // A non-positive rate gives R = 0, leaving only the first difference x - x1.
    R = SampleRate > 0.0 ? std::exp(-2.0 * std::numbers::pi * kCornerHz / SampleRate) : 0.0;
    Clear();
}

void TDCBlocker::Process(double* x, int n) noexcept {
    for (int i = 0; i < n; ++i) {
        const double v = x[i];
        double y = v - x1 + R * y1;
        if (std::fabs(y) < 1e-30)
            y = 0.0;
        x1 = v;
        y1 = y;
        x[i] = y;
    }
    if (!std::isfinite(y1) || !std::isfinite(x1))
        Clear();
}

} // namespace brindle
