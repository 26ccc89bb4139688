/*
 * Fills b0, b1, a1 of the first-order kernel for three pole filters.
 */
#include "dsp/PoleFilters.h"

namespace brindle {

void TDSPOnePoleFilterLP::UpdateCoefficients() {
    // Cutoff 2205 gives p = 0.1, so y = 0.9 x + 0.1 y1.
    const double p = Cutoff / 22050.0;
    Coefs = {1.0 - p, 0.0, -p};
}

void TPoleDCBlockFilter::UpdateCoefficients() {
    const double p = C16();
    Coefs = {1.0, -1.0, -(0.8 + 0.2 * p)};
}

void TPoleAllpassFilter::UpdateCoefficients() {
    const double k = 2.0 * C16() - 1.0;
    Coefs = {k, 1.0, k};
}

} // namespace brindle
