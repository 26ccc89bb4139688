#include "effects/FeedbackLimit.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace brindle {
namespace {

// Within full scale the loops' saturation hands back the very same value, to the last bit, so a
// loop that never leaves full scale sounds exactly as it did without it.
TEST(LoopSaturation, IsTheIdentityWithinFullScale) {
    const double denormal = std::numeric_limits<double>::denorm_min();
    for (double x : {0.0, -0.0, denormal, -denormal, 1e-300, 0.123456789, -0.5, 0.999999999999,
                     std::nextafter(1.0, 0.0), 1.0, -1.0})
        EXPECT_EQ(std::bit_cast<std::uint64_t>(saturateLoop(x)), std::bit_cast<std::uint64_t>(x))
            << x;
}

// Beyond it: odd, rising, continuous in value and slope at the knee, and below the ceiling.
TEST(LoopSaturation, BendsSmoothlyTowardsTheCeiling) {
    const double above = std::nextafter(1.0, 2.0);
    EXPECT_NEAR(saturateLoop(above), above, 1e-15);
    EXPECT_NEAR((saturateLoop(1.0 + 1e-6) - 1.0) / 1e-6, 1.0, 1e-6);
    double previous = 1.0;
    for (double x = 1.01; x < 1e6; x *= 1.5) {
        const double y = saturateLoop(x);
        EXPECT_GT(y, previous) << x;
        EXPECT_LE(y, kLoopCeiling) << x;
        EXPECT_EQ(saturateLoop(-x), -y) << x;
        if (y == kLoopCeiling)
            break;
        previous = y;
    }
    EXPECT_EQ(saturateLoop(INFINITY), kLoopCeiling);
    EXPECT_EQ(saturateLoop(-INFINITY), -kLoopCeiling);
    EXPECT_EQ(saturateLoop(NAN), 0.0);
    EXPECT_LT(20.0 * std::log10(kLoopCeiling), 6.0);
}

} // namespace
} // namespace brindle
