#pragma once
// Small numeric helpers the effect units share: clamping that copes with NaN, and conversions
// from reals to whole numbers that never overflow.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace brindle {

// Value clamped to low .. high; NaN gives low, so a bad setting always ends inside the range.
inline double clampSetting(double value, double low, double high) {
    return std::isnan(value) ? low : std::clamp(value, low, high);
}

// The integer nearest to value, halves to the even neighbour; saturates at the int32 range and
// gives 0 for NaN.
inline std::int32_t nearestInt(double value) {
    if (std::isnan(value))
        return 0;
    constexpr double low = std::numeric_limits<std::int32_t>::min();
    constexpr double high = std::numeric_limits<std::int32_t>::max();
    return std::int32_t(std::nearbyint(std::clamp(value, low, high)));
}

// value truncated toward zero; saturates at the int32 range and gives 0 for NaN.
inline std::int32_t truncInt(double value) {
    if (std::isnan(value))
        return 0;
    constexpr double low = std::numeric_limits<std::int32_t>::min();
    constexpr double high = std::numeric_limits<std::int32_t>::max();
    return std::int32_t(std::clamp(value, low, high));
}

// Next position of a ring of length entries.
inline std::int32_t advanceRing(std::int32_t position, std::int32_t length) {
    return ++position >= length ? 0 : position;
}

} // namespace brindle
