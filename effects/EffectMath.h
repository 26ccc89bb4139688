#pragma once
// Small numeric helpers the effect units share; clamping that copes with NaN and conversions
// from reals to whole numbers are the settings rules of dsp/Rounding.h.

#include "dsp/Rounding.h"

#include <cstdint>

namespace brindle {

// Next position of a ring of length entries.
inline std::int32_t advanceRing(std::int32_t position, std::int32_t length) {
    return ++position >= length ? 0 : position;
}

} // namespace brindle
