#include "effects/CombLines.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace brindle {
namespace {

// The plain combs the grouped kernel replaces: sample by sample, comb after comb.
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

// Every comb count from 0 to 8, lines as short as one sample and longer than a block, blocks of
// awkward sizes: outputs, lines, positions and low-pass states agree bit for bit.
TEST(CombLines, GroupedCombsMatchThePlainCombsBitForBit) {
    std::mt19937 generator(3);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    const int lengths[8] = {1, 2, 7, 44, 45, 97, 1116, 3};
    for (int count = 0; count <= 8; ++count) {
        const std::size_t combCount = std::size_t(count);
        std::vector<std::vector<double>> fast(combCount), plain(combCount);
        std::vector<TCombLine> fastCombs, plainCombLines;
        for (int j = 0; j < count; ++j) {
            const int length = lengths[j];
            fast[std::size_t(j)].resize(std::size_t(length));
            for (double& v : fast[std::size_t(j)])
                v = value(generator);
            plain[std::size_t(j)] = fast[std::size_t(j)];
            const double feedback = -0.5 - 0.49 * value(generator);
            const int position = (j * 5) % length;
            fastCombs.push_back({fast[std::size_t(j)].data(), length, position, feedback, 0.1});
            plainCombLines.push_back(
                {plain[std::size_t(j)].data(), length, position, feedback, 0.1});
        }
        for (int n : {1, 44, 13, 96, 441, 2}) {
            const std::size_t frames = std::size_t(n);
            std::vector<double> input(frames), fastOut(frames), plainOut;
            for (int i = 0; i < n; ++i) {
                input[std::size_t(i)] = value(generator);
                fastOut[std::size_t(i)] = value(generator);
            }
            plainOut = fastOut;
            RunCombLines(fastCombs.data(), count, input.data(), fastOut.data(), n, 0.137);
            plainCombs(plainCombLines, input.data(), plainOut.data(), n, 0.137);
            ASSERT_EQ(fastOut, plainOut) << count << " combs, block " << n;
            for (int j = 0; j < count; ++j) {
                ASSERT_EQ(fastCombs[std::size_t(j)].Position,
                          plainCombLines[std::size_t(j)].Position);
                ASSERT_EQ(fastCombs[std::size_t(j)].Lowpass,
                          plainCombLines[std::size_t(j)].Lowpass);
                ASSERT_EQ(fast[std::size_t(j)], plain[std::size_t(j)]);
            }
        }
    }
}

// Both channels side by side: every comb count, lines of different lengths on the two sides (so
// the left and the right lines wrap at different samples, one-sample lines included), both
// channels' outputs, lines, positions and low-pass states agree with the plain combs run one
// channel after the other, bit for bit.
TEST(CombLines, PairedChannelsMatchThePlainCombsBitForBit) {
    std::mt19937 generator(7);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    const int lengths[2][8] = {{1, 2, 7, 44, 45, 97, 1116, 3}, {3, 1, 8, 67, 44, 120, 1139, 2}};
    for (int count = 0; count <= 8; ++count) {
        const std::size_t combCount = std::size_t(count);
        std::vector<std::vector<double>> fast[2], plain[2];
        std::vector<TCombLine> fastCombs[2], plainCombLines[2];
        for (int c = 0; c < 2; ++c) {
            fast[c].resize(combCount);
            plain[c].resize(combCount);
            for (int j = 0; j < count; ++j) {
                const int length = lengths[c][j];
                std::vector<double>& line = fast[c][std::size_t(j)];
                line.resize(std::size_t(length));
                for (double& v : line)
                    v = value(generator);
                plain[c][std::size_t(j)] = line;
                const double feedback = -0.5 - 0.49 * value(generator);
                const double lowpass = 0.2 * value(generator);
                const int position = (j * 5 + c) % length;
                fastCombs[c].push_back({line.data(), length, position, feedback, lowpass});
                plainCombLines[c].push_back(
                    {plain[c][std::size_t(j)].data(), length, position, feedback, lowpass});
            }
        }
        for (int n : {1, 44, 13, 96, 441, 2}) {
            const std::size_t frames = std::size_t(n);
            std::vector<double> input(frames), fastOut[2], plainOut[2];
            for (int c = 0; c < 2; ++c)
                fastOut[c].resize(frames);
            for (int i = 0; i < n; ++i) {
                input[std::size_t(i)] = value(generator);
                for (int c = 0; c < 2; ++c)
                    fastOut[c][std::size_t(i)] = value(generator);
            }
            plainOut[0] = fastOut[0];
            plainOut[1] = fastOut[1];
            RunCombLinePairs(fastCombs[0].data(), fastCombs[1].data(), count, input.data(),
                             fastOut[0].data(), fastOut[1].data(), n, 0.137);
            for (int c = 0; c < 2; ++c) {
                plainCombs(plainCombLines[c], input.data(), plainOut[c].data(), n, 0.137);
                ASSERT_EQ(fastOut[c], plainOut[c]) << count << " combs, block " << n;
                for (int j = 0; j < count; ++j) {
                    const std::size_t k = std::size_t(j);
                    ASSERT_EQ(fastCombs[c][k].Position, plainCombLines[c][k].Position);
                    ASSERT_EQ(fastCombs[c][k].Lowpass, plainCombLines[c][k].Lowpass);
                    ASSERT_EQ(fast[c][k], plain[c][k]) << "channel " << c << ", comb " << j;
                }
            }
        }
    }
}

} // namespace
} // namespace brindle
