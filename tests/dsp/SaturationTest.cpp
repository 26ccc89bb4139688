#include "dsp/Saturation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace brindle {
namespace {

// The block check's sum against a plain sum in order: equal to rounding for finite samples of
// every length around the four-sample steps, and the two-channel form is the two one-channel
// sums added, to the last bit.
TEST(SumOfMagnitudes, SumsMagnitudesOfBothChannels) {
    std::mt19937 generator(3);
    std::uniform_real_distribution<double> value(-2.0, 2.0);
    for (int n : {0, 1, 3, 4, 5, 7, 8, 44, 47, 96}) {
        std::vector<double> left(std::size_t(n) + 1), right(std::size_t(n) + 1);
        double plain = 0.0;
        for (int i = 0; i < n; ++i) {
            left[std::size_t(i)] = value(generator);
            right[std::size_t(i)] = value(generator);
            plain += std::fabs(left[std::size_t(i)]) + std::fabs(right[std::size_t(i)]);
        }
        // Start one sample in: the loads need no alignment.
        const double* l = left.data() + 1;
        const double* r = right.data() + 1;
        EXPECT_EQ(SumOfMagnitudes(l, r, n), SumOfMagnitudes(l, n) + SumOfMagnitudes(r, n)) << n;
        EXPECT_NEAR(SumOfMagnitudes(left.data(), right.data(), n), plain, 1e-12 * (1 + plain));
    }
}

TEST(SumOfMagnitudes, IsNotFiniteWhenASampleIsNot) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int at : {0, 3, 5, 43}) {
        for (double bad : {inf, -inf, nan}) {
            std::vector<double> left(44, 0.25), right(44, -0.25);
            right[std::size_t(at)] = bad;
            EXPECT_FALSE(std::isfinite(SumOfMagnitudes(left.data(), right.data(), 44))) << at;
            EXPECT_FALSE(std::isfinite(SumOfMagnitudes(right.data(), 44))) << at;
            EXPECT_TRUE(std::isfinite(SumOfMagnitudes(left.data(), 44)));
        }
    }
}

} // namespace
} // namespace brindle
