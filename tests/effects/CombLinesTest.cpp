#include "effects/CombLines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace brindle {
namespace {

// The plain combs the grouped kernel replaces: sample by sample, comb after comb, the low-pass
// as lp = f + (lp - f) damp with f the cell times the feedback.
void plainCombs(std::vector<TCombLine>& combs, const double* input, double* out, int n,
                double damp) {
    for (int i = 0; i < n; ++i) {
        double sum = out[i];
        for (TCombLine& comb : combs) {
            double& cell = comb.Line[comb.Position];
            const double f = cell * comb.Feedback;
            comb.Lowpass = f + (comb.Lowpass - f) * damp;
            cell = input[i] + comb.Lowpass;
            sum += comb.Lowpass;
            if (++comb.Position >= comb.Length)
                comb.Position = 0;
        }
        out[i] = sum;
    }
}

// The largest difference between two sample sequences of the same length.
double largestDifference(const std::vector<double>& a, const std::vector<double>& b) {
    double largest = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i)
        largest = std::max(largest, std::fabs(a[i] - b[i]));
    return largest;
}

// The kernel works the low-pass out four samples at a time as a prefix sum, the same recursion
// in another order of the same operations: results agree with the plain combs to rounding. The
// signals here stay below 20 in magnitude, so 1e-12 is a few thousand units in the last place.
constexpr double kRounding = 1e-12;

// One channel's combs with random lines, loop gains, low-pass states and positions.
struct TCombSet {
    std::vector<std::vector<double>> Lines;
    std::vector<TCombLine> Combs;

    TCombSet(const int* lengths, int count, int offset, std::mt19937& generator) {
        std::uniform_real_distribution<double> value(-1.0, 1.0);
        Lines.resize(std::size_t(count));
        for (int j = 0; j < count; ++j) {
            const int length = lengths[j];
            std::vector<double>& line = Lines[std::size_t(j)];
            line.resize(std::size_t(length));
            for (double& v : line)
                v = value(generator);
            const double feedback = -0.5 - 0.49 * value(generator);
            const double lowpass = 0.2 * value(generator);
            Combs.push_back({line.data(), length, (j * 5 + offset) % length, feedback, lowpass});
        }
    }
    TCombSet(const TCombSet& other) : Lines(other.Lines), Combs(other.Combs) {
        for (std::size_t j = 0; j < Combs.size(); ++j)
            Combs[j].Line = Lines[j].data();
    }
    TCombSet& operator=(const TCombSet&) = delete;
};

// Positions equal, lines, low-pass states and outputs equal to rounding.
void expectClose(const TCombSet& fast, const TCombSet& plain, const std::vector<double>& fastOut,
                 const std::vector<double>& plainOut, const char* what) {
    ASSERT_LE(largestDifference(fastOut, plainOut), kRounding) << what;
    for (std::size_t j = 0; j < fast.Combs.size(); ++j) {
        ASSERT_EQ(fast.Combs[j].Position, plain.Combs[j].Position) << what << ", comb " << j;
        ASSERT_NEAR(fast.Combs[j].Lowpass, plain.Combs[j].Lowpass, kRounding) << what;
        ASSERT_LE(largestDifference(fast.Lines[j], plain.Lines[j]), kRounding) << what;
    }
}

const int kBlocks[] = {1, 44, 13, 96, 441, 2, 4, 7};

// Every comb count from 0 to 8, lines as short as one sample and longer than a block, blocks of
// awkward sizes, many blocks in a row: the grouped combs follow the plain ones.
TEST(CombLines, GroupedCombsFollowThePlainCombs) {
    std::mt19937 generator(3);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    const int lengths[8] = {1, 2, 7, 44, 45, 97, 1116, 3};
    for (int count = 0; count <= 8; ++count) {
        TCombSet fast(lengths, count, 0, generator);
        TCombSet plain(fast);
        for (int round = 0; round < 4; ++round) {
            for (int n : kBlocks) {
                const std::size_t frames = std::size_t(n);
                std::vector<double> input(frames), fastOut(frames);
                for (int i = 0; i < n; ++i) {
                    input[std::size_t(i)] = value(generator);
                    fastOut[std::size_t(i)] = value(generator);
                }
                std::vector<double> plainOut = fastOut;
                RunCombLines(fast.Combs.data(), count, input.data(), fastOut.data(), n, 0.137);
                plainCombs(plain.Combs, input.data(), plainOut.data(), n, 0.137);
                expectClose(fast, plain, fastOut, plainOut, "grouped combs");
            }
        }
    }
}

// The damping's ends: 0 passes the loop signal unfiltered, 1 holds the low-pass state (the loop
// falls silent); a state of 0 with damping 1 stays 0.
TEST(CombLines, DampingAtItsEnds) {
    std::mt19937 generator(11);
    const int lengths[5] = {50, 51, 9, 100, 60};
    for (double damp : {0.0, 1.0, 0.999}) {
        TCombSet fast(lengths, 5, 1, generator);
        TCombSet plain(fast);
        std::vector<double> input(97, 0.25), fastOut(97, 0.0), plainOut(97, 0.0);
        RunCombLines(fast.Combs.data(), 5, input.data(), fastOut.data(), 97, damp);
        plainCombs(plain.Combs, input.data(), plainOut.data(), 97, damp);
        expectClose(fast, plain, fastOut, plainOut, "damping");
    }
}

// Both channels side by side: every comb count, lines of different lengths on the two sides (so
// the left and the right lines wrap at different samples, one-sample lines included): each
// channel's outputs, lines, positions and low-pass states are those of RunCombLines on that
// channel alone, bit for bit, and follow the plain combs.
TEST(CombLines, PairedChannelsMatchOneChannelAtATimeBitForBit) {
    std::mt19937 generator(7);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    const int lengths[2][8] = {{1, 2, 7, 44, 45, 97, 1116, 3}, {3, 1, 8, 67, 44, 120, 1139, 2}};
    for (int count = 0; count <= 8; ++count) {
        std::vector<TCombSet> fast, single, plain;
        fast.reserve(2), single.reserve(2), plain.reserve(2);
        for (int c = 0; c < 2; ++c) {
            fast.emplace_back(lengths[c], count, c, generator);
            single.emplace_back(fast.back());
            plain.emplace_back(fast.back());
        }
        for (int n : kBlocks) {
            const std::size_t frames = std::size_t(n);
            std::vector<double> input(frames), fastOut[2];
            for (int c = 0; c < 2; ++c)
                fastOut[c].resize(frames);
            for (int i = 0; i < n; ++i) {
                input[std::size_t(i)] = value(generator);
                for (int c = 0; c < 2; ++c)
                    fastOut[c][std::size_t(i)] = value(generator);
            }
            std::vector<double> singleOut[2] = {fastOut[0], fastOut[1]};
            std::vector<double> plainOut[2] = {fastOut[0], fastOut[1]};
            RunCombLinePairs(fast[0].Combs.data(), fast[1].Combs.data(), count, input.data(),
                             fastOut[0].data(), fastOut[1].data(), n, 0.137);
            for (std::size_t c = 0; c < 2; ++c) {
                RunCombLines(single[c].Combs.data(), count, input.data(), singleOut[c].data(), n,
                             0.137);
                ASSERT_EQ(fastOut[c], singleOut[c]) << count << " combs, block " << n;
                for (std::size_t j = 0; j < std::size_t(count); ++j) {
                    ASSERT_EQ(fast[c].Combs[j].Position, single[c].Combs[j].Position);
                    ASSERT_EQ(fast[c].Combs[j].Lowpass, single[c].Combs[j].Lowpass);
                    ASSERT_EQ(fast[c].Lines[j], single[c].Lines[j]) << "channel " << c;
                }
                plainCombs(plain[c].Combs, input.data(), plainOut[c].data(), n, 0.137);
                expectClose(fast[c], plain[c], fastOut[c], plainOut[c], "paired combs");
            }
        }
    }
}

} // namespace
} // namespace brindle
