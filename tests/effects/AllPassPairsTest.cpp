#include "effects/AllPassPairs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace brindle {
namespace {

// The all-pass stage as its difference equation reads: t = m; m = c t + x; x = t - c m.
void textbookStage(double& m, double c, double& x) {
    const double t = m;
    m = c * t + x;
    x = t - c * m;
}

void plainStage(double& m, double c, double& x) {
    AllPassStage(m, c, (1.0 - c) * (1.0 + c), x);
}

// Largest difference the folded stages may show against the stages one at a time: both are the
// same arithmetic rearranged, so they part by rounding only.
constexpr double kRounding = 1e-12;

// Random memories, coefficients and inputs through chains of awkward lengths (odd ones end on a
// single stage), sample after sample: the paired kernel gives the scalar stages' outputs and
// memories to rounding.
TEST(AllPassPairs, MatchTheScalarStagesToRounding) {
    std::mt19937 generator(7);
    std::uniform_real_distribution<double> value(-1.5, 1.5), coefficient(-0.2, 1.0);
    for (int count : {0, 1, 2, 3, 5, 7, 31, 64, 100}) {
        std::vector<double> plainL(std::size_t(count) + 1), plainR(std::size_t(count) + 1);
        for (std::size_t n = 0; n < plainL.size(); ++n) {
            plainL[n] = value(generator);
            plainR[n] = value(generator);
        }
        alignas(16) double pairs[2 * 101];
        LoadPairs(plainL.data(), plainR.data(), count, pairs);
        for (int sample = 0; sample < 97; ++sample) {
            const double cL = coefficient(generator), cR = coefficient(generator);
            double xL = value(generator), xR = value(generator);
            const TDoublePair x =
                AllPassPairs(pairs, count, TDoublePair{cL, cR}, TDoublePair{xL, xR});
            for (int n = 0; n < count; ++n) {
                plainStage(plainL[std::size_t(n)], cL, xL);
                plainStage(plainR[std::size_t(n)], cR, xR);
            }
            ASSERT_NEAR(x[0], xL, kRounding) << count << " stages, sample " << sample;
            ASSERT_NEAR(x[1], xR, kRounding) << count << " stages, sample " << sample;
        }
        std::vector<double> storedL(plainL), storedR(plainR);
        StorePairs(pairs, count, storedL.data(), storedR.data());
        for (std::size_t n = 0; n < plainL.size(); ++n) {
            EXPECT_NEAR(storedL[n], plainL[n], kRounding) << count << " stages, stage " << n;
            EXPECT_NEAR(storedR[n], plainR[n], kRounding) << count << " stages, stage " << n;
        }
    }
}

// A chain whose length is known when compiling, its memories held apart from the pairs, gives
// the interleaved kernel's outputs and memories bit for bit.
template <int Count> void expectFixedChainMatchesThePairs(std::mt19937& generator) {
    std::uniform_real_distribution<double> value(-1.5, 1.5), coefficient(-0.2, 1.0);
    alignas(16) double pairs[2 * Count];
    TDoublePair memory[Count];
    for (int n = 0; n < Count; ++n) {
        pairs[2 * n] = value(generator);
        pairs[2 * n + 1] = value(generator);
        memory[n] = TDoublePair{pairs[2 * n], pairs[2 * n + 1]};
    }
    for (int sample = 0; sample < 97; ++sample) {
        const TDoublePair c{coefficient(generator), coefficient(generator)};
        const TDoublePair in{value(generator), value(generator)};
        const TDoublePair fixed = AllPassPairsFixed<Count>(memory, c, in);
        const TDoublePair interleaved = AllPassPairs(pairs, Count, c, in);
        ASSERT_EQ(fixed[0], interleaved[0]) << Count << " stages, sample " << sample;
        ASSERT_EQ(fixed[1], interleaved[1]) << Count << " stages, sample " << sample;
    }
    for (int n = 0; n < Count; ++n) {
        EXPECT_EQ(memory[n][0], pairs[2 * n]) << Count << " stages, stage " << n;
        EXPECT_EQ(memory[n][1], pairs[2 * n + 1]) << Count << " stages, stage " << n;
    }
}

TEST(AllPassPairs, FixedLengthChainsMatchTheInterleavedKernelBitForBit) {
    std::mt19937 generator(13);
    expectFixedChainMatchesThePairs<2>(generator);
    expectFixedChainMatchesThePairs<4>(generator);
    expectFixedChainMatchesThePairs<6>(generator);
    expectFixedChainMatchesThePairs<8>(generator);
}

// The stage's output is rearranged so that one multiply-add separates a stage from the next;
// through 64 stages and many samples it stays the difference equation's output to rounding.
TEST(AllPassPairs, FollowTheDifferenceEquation) {
    std::mt19937 generator(11);
    std::uniform_real_distribution<double> value(-1.0, 1.0), coefficient(0.0, 0.999);
    constexpr int kStages = 64;
    std::vector<double> textbookL(kStages, 0.0), textbookR(kStages, 0.0);
    alignas(16) double pairs[2 * kStages] = {};
    double largestError = 0.0;
    double fedBackL = 0.0, fedBackR = 0.0;
    for (int sample = 0; sample < 4000; ++sample) {
        const double cL = coefficient(generator), cR = coefficient(generator);
        double xL = value(generator) + 0.5 * fedBackL, xR = value(generator) + 0.5 * fedBackR;
        const TDoublePair x =
            AllPassPairs(pairs, kStages, TDoublePair{cL, cR}, TDoublePair{xL, xR});
        for (int n = 0; n < kStages; ++n) {
            textbookStage(textbookL[std::size_t(n)], cL, xL);
            textbookStage(textbookR[std::size_t(n)], cR, xR);
        }
        largestError = std::max({largestError, std::fabs(x[0] - xL), std::fabs(x[1] - xR)});
        fedBackL = x[0];
        fedBackR = x[1];
    }
    EXPECT_LT(largestError, 1e-11);
    EXPECT_GT(largestError, 0.0); // the rearranged form does round differently
}

} // namespace
} // namespace brindle
