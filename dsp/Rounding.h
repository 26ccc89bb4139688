#pragma once
// How every setting becomes a number: the one rounding rule (nearest, halves to the even
// neighbour, whatever the rounding mode in force), conversions to whole numbers that never
// overflow, and the one NaN policy (a NaN setting takes the bottom of its range, or 0).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace brindle {

// Nearest integer with halves going to the even neighbour; infinities and NaN come back as they
// are.
inline double RoundHalfEven(double x) {
    if (!std::isfinite(x))
        return x;
    const double whole = std::floor(x);
    const double fraction = x - whole;
    if (fraction < 0.5)
        return whole;
    if (fraction > 0.5)
        return whole + 1.0;
    return std::fmod(whole, 2.0) == 0.0 ? whole : whole + 1.0;
}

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
    return std::int32_t(RoundHalfEven(std::clamp(value, low, high)));
}

// value truncated toward zero; saturates at the int32 range and gives 0 for NaN.
inline std::int32_t truncInt(double value) {
    if (std::isnan(value))
        return 0;
    constexpr double low = std::numeric_limits<std::int32_t>::min();
    constexpr double high = std::numeric_limits<std::int32_t>::max();
    return std::int32_t(std::clamp(value, low, high));
}

} // namespace brindle
