#include "effects/SlotWindows.h"
#include "effects/XFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace brindle {
namespace {

// The plain cross-fade the vector kernel replaces: slot after slot over the block, the scalar
// window per sample.
void plainSlots(const std::vector<std::vector<double>>& outputs, int count, float* phases,
                const float* widths, float step, bool shaped, double* sum, int n) {
    for (int i = 0; i < count; ++i) {
        float phase = phases[i];
        for (int j = 0; j < n; ++j) {
            float w = phase < 0.5f ? 2.0f * phase : 2.0f * (1.0f - phase);
            if (shaped)
                w = TDSPXXFilter::WindowShape(int(std::nearbyint(double(w) * kWindowSteps)));
            const float weight = w * (1.0f - (1.0f - w) * std::min(2.0f * widths[i], 1.0f));
            phase += step;
            if (phase > 1.0f)
                phase -= 1.0f;
            sum[j] += outputs[std::size_t(i)][std::size_t(j)] * weight;
        }
        phases[i] = phase;
    }
}

// One channel's slots through the kernel, the other channel a twin given the same case: the twin
// must come out exactly as the channel does (neither channel's lanes reach the other's sum).
void addOneChannel(const double* const* outputs, int count, float* phases, const float* widths,
                   float step, const float* table, double* sum, int n) {
    std::vector<double> twinSum(sum, sum + n);
    float twinPhases[kWindowedSlots];
    std::copy_n(phases, kWindowedSlots, twinPhases);
    AddWindowedSlots({outputs, phases, widths, step, sum},
                     {outputs, twinPhases, widths, step, twinSum.data()}, count, table, n);
    EXPECT_EQ(twinSum, std::vector<double>(sum, sum + n)) << count << " slots";
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(twinPhases[i], phases[i]) << count << " slots, slot " << i;
}

std::vector<float> shapeTable() {
    std::vector<float> table(kWindowSteps + 1);
    for (int k = 0; k <= kWindowSteps; ++k)
        table[std::size_t(k)] = TDSPXXFilter::WindowShape(k);
    return table;
}

// Random outputs of every slot, n samples each, and pointers to them.
struct TRandomOutputs {
    std::vector<std::vector<double>> Outputs;
    const double* Pointers[kWindowedSlots];

    TRandomOutputs(std::mt19937& generator, std::size_t n)
        : Outputs(kWindowedSlots, std::vector<double>(n)) {
        std::uniform_real_distribution<double> value(-1.0, 1.0);
        for (int i = 0; i < kWindowedSlots; ++i) {
            for (double& v : Outputs[std::size_t(i)])
                v = value(generator);
            Pointers[i] = Outputs[std::size_t(i)].data();
        }
    }
};

// Slot counts 0 to 4, shaped and plain windows, phases right at the triangle's peak and at the
// wrap, steps large and tiny, blocks of awkward sizes: sums and phases agree bit for bit.
TEST(SlotWindows, VectorWindowsMatchThePlainWindowsBitForBit) {
    std::mt19937 generator(11);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    const std::vector<float> table = shapeTable();
    const float startPhases[] = {0.5f, 0.9999999f, 0.0f, 0.37f};
    const float widths[] = {0.25f, 0.6f, 0.01f, 1.0f};
    for (int count = 0; count <= kWindowedSlots; ++count)
        for (bool shaped : {true, false})
            for (float step : {1.0f / 15840.0f, 0.013f, 0.5f})
                for (int n : {1, 44, 45, 97}) {
                    const TRandomOutputs slots(generator, std::size_t(n));
                    const auto& [outputs, pointers] = slots;
                    std::vector<double> fast(static_cast<std::size_t>(n));
                    for (double& v : fast)
                        v = value(generator);
                    std::vector<double> plain = fast;
                    float fastPhases[kWindowedSlots], plainPhases[kWindowedSlots];
                    std::copy(std::begin(startPhases), std::end(startPhases), fastPhases);
                    std::copy(std::begin(startPhases), std::end(startPhases), plainPhases);
                    addOneChannel(pointers, count, fastPhases, widths, step,
                                  shaped ? table.data() : nullptr, fast.data(), n);
                    plainSlots(outputs, count, plainPhases, widths, step, shaped, plain.data(), n);
                    ASSERT_EQ(fast, plain) << count << " slots, step " << step << ", block " << n;
                    for (int i = 0; i < count; ++i)
                        ASSERT_EQ(fastPhases[i], plainPhases[i]) << count << " slots, slot " << i;
                }
}

// Phases outside the loop (a slot state from elsewhere) give triangle values below 0, which
// must read the shape table's first entry, and wrap once per step as the plain window does.
TEST(SlotWindows, PhasesOutsideTheLoopMatchThePlainWindows) {
    std::mt19937 generator(5);
    const std::vector<float> table = shapeTable();
    const float startPhases[] = {-0.3f, 1.7f, -2.5f, 3.0f};
    const float widths[] = {0.1f, 0.3f, 0.5f, 0.9f};
    constexpr int n = 150;
    for (int count = 1; count <= kWindowedSlots; ++count)
        for (bool shaped : {true, false}) {
            const TRandomOutputs slots(generator, std::size_t(n));
            const auto& [outputs, pointers] = slots;
            std::vector<double> fast(n, 0.25), plain(n, 0.25);
            float fastPhases[kWindowedSlots], plainPhases[kWindowedSlots];
            std::copy(std::begin(startPhases), std::end(startPhases), fastPhases);
            std::copy(std::begin(startPhases), std::end(startPhases), plainPhases);
            addOneChannel(pointers, count, fastPhases, widths, 0.01f,
                          shaped ? table.data() : nullptr, fast.data(), n);
            plainSlots(outputs, count, plainPhases, widths, 0.01f, shaped, plain.data(), n);
            ASSERT_EQ(fast, plain) << count << " slots";
            for (int i = 0; i < count; ++i)
                ASSERT_EQ(fastPhases[i], plainPhases[i]) << count << " slots, slot " << i;
        }
}

// Both channels side by side, each with its own phases, widths and step, give what the plain
// windows give each channel alone: the lanes of one channel never reach the other's sum.
TEST(SlotWindows, StereoWindowsMatchThePlainWindowsOfEachChannel) {
    std::mt19937 generator(23);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    const std::vector<float> table = shapeTable();
    const float startPhases[2][kWindowedSlots] = {{0.5f, 0.9999999f, 0.0f, 0.37f},
                                                  {0.1f, 0.75f, 0.999f, -0.2f}};
    const float widths[2][kWindowedSlots] = {{0.25f, 0.6f, 0.01f, 1.0f}, {0.9f, 0.0f, 0.4f, 0.5f}};
    const float steps[2] = {1.0f / 15840.0f, 0.013f};
    for (int count = 0; count <= kWindowedSlots; ++count)
        for (bool shaped : {true, false})
            for (int n : {1, 44, 97}) {
                std::vector<std::vector<double>> outputs[2];
                const double* pointers[2][kWindowedSlots];
                std::vector<double> fast[2], plain[2];
                float fastPhases[2][kWindowedSlots], plainPhases[2][kWindowedSlots];
                for (int c = 0; c < 2; ++c) {
                    outputs[c].assign(kWindowedSlots, std::vector<double>(std::size_t(n)));
                    for (int i = 0; i < kWindowedSlots; ++i) {
                        for (double& v : outputs[c][std::size_t(i)])
                            v = value(generator);
                        pointers[c][i] = outputs[c][std::size_t(i)].data();
                    }
                    fast[c].resize(std::size_t(n));
                    for (double& v : fast[c])
                        v = value(generator);
                    plain[c] = fast[c];
                    std::copy(std::begin(startPhases[c]), std::end(startPhases[c]), fastPhases[c]);
                    std::copy(std::begin(startPhases[c]), std::end(startPhases[c]), plainPhases[c]);
                }
                AddWindowedSlots({pointers[0], fastPhases[0], widths[0], steps[0], fast[0].data()},
                                 {pointers[1], fastPhases[1], widths[1], steps[1], fast[1].data()},
                                 count, shaped ? table.data() : nullptr, n);
                for (int c = 0; c < 2; ++c) {
                    plainSlots(outputs[c], count, plainPhases[c], widths[c], steps[c], shaped,
                               plain[c].data(), n);
                    ASSERT_EQ(fast[c], plain[c])
                        << count << " slots, channel " << c << ", block " << n;
                    for (int i = 0; i < count; ++i)
                        ASSERT_EQ(fastPhases[c][i], plainPhases[c][i])
                            << count << " slots, channel " << c << ", slot " << i;
                }
            }
}

// The bits of each value: the comparison tells -0 from +0.
template <class T> auto bitsOf(const std::vector<T>& values) {
    using TBits = std::conditional_t<sizeof(T) == 8, std::uint64_t, std::uint32_t>;
    std::vector<TBits> bits;
    for (T v : values)
        bits.push_back(std::bit_cast<TBits>(v));
    return bits;
}

// Cases the kernel's passes could get wrong: phases on multiples of 1/128 give triangle values
// that are exact halves of a table step (w * 4000 = 62.5, 187.5, ...: each must round to even),
// also where the phase wraps; blocks that are no multiple of the four-sample sums, the eight-lane
// weights or the stretch; phases that wrap in the middle of a stretch.
struct TWindowCase {
    const char* What;
    float Phase; // of the first slot; slot i starts i / 128 later
    float Step;
    int N;
};

TEST(SlotWindows, AwkwardWindowsMatchThePlainWindowsToTheBit) {
    const TWindowCase cases[] = {
        {"halves of a table step", 1.0f / 128.0f, 1.0f / 128.0f, 127},
        {"halves across the wrap", 0.5f, 1.0f / 128.0f, 300},
        {"one sample", 0.3f, 0.013f, 1},
        {"three samples", 0.3f, 0.013f, 3},
        {"five samples", 0.3f, 0.013f, 5},
        {"a stretch less one", 0.3f, 0.013f, 63},
        {"a stretch and one", 0.3f, 0.013f, 65},
        {"two stretches less one", 0.3f, 0.013f, 127},
        {"a wrap mid-stretch", 0.97f, 0.001f, 70},
    };
    std::mt19937 generator(31);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    const std::vector<float> table = shapeTable();
    const float widths[] = {0.25f, 0.6f, 0.01f, 1.0f};
    for (const TWindowCase& c : cases)
        for (int count = 1; count <= kWindowedSlots; ++count)
            for (bool shaped : {true, false}) {
                const auto n = std::size_t(c.N);
                const TRandomOutputs slots(generator, std::size_t(n));
                const auto& [outputs, pointers] = slots;
                std::vector<double> fast(n);
                for (double& v : fast)
                    v = value(generator);
                std::vector<double> plain = fast;
                std::vector<float> fastPhases(kWindowedSlots), plainPhases(kWindowedSlots);
                for (int i = 0; i < kWindowedSlots; ++i)
                    fastPhases[std::size_t(i)] = c.Phase + float(i) / 128.0f;
                plainPhases = fastPhases;
                addOneChannel(pointers, count, fastPhases.data(), widths, c.Step,
                              shaped ? table.data() : nullptr, fast.data(), c.N);
                plainSlots(outputs, count, plainPhases.data(), widths, c.Step, shaped, plain.data(),
                           c.N);
                ASSERT_EQ(bitsOf(fast), bitsOf(plain)) << c.What << ", " << count << " slots";
                ASSERT_EQ(bitsOf(fastPhases), bitsOf(plainPhases)) << c.What << ", " << count;
            }
}

// A NaN phase (a slot state gone wrong) makes a NaN triangle value, which reads the shape table's
// first entry as a negative value does: the slot adds its output times 0 and the phase stays NaN.
TEST(SlotWindows, NaNPhaseReadsTheFirstShapeEntry) {
    const std::vector<float> table = shapeTable();
    const std::vector<double> output(9, 0.75);
    const double* pointers[kWindowedSlots] = {output.data(), output.data(), output.data(),
                                              output.data()};
    const float widths[kWindowedSlots] = {0.5f, 0.5f, 0.5f, 0.5f};
    for (int count = 1; count <= kWindowedSlots; ++count) {
        float phases[2][kWindowedSlots];
        std::fill_n(&phases[0][0], 2 * kWindowedSlots, std::numeric_limits<float>::quiet_NaN());
        std::vector<double> sums[2] = {std::vector<double>(output.size(), 0.5),
                                       std::vector<double>(output.size(), 0.5)};
        AddWindowedSlots({pointers, phases[0], widths, 0.01f, sums[0].data()},
                         {pointers, phases[1], widths, 0.01f, sums[1].data()}, count, table.data(),
                         int(output.size()));
        for (int c = 0; c < 2; ++c) {
            EXPECT_EQ(sums[c], std::vector<double>(output.size(), 0.5)) << count << " slots";
            for (int i = 0; i < count; ++i)
                EXPECT_TRUE(std::isnan(phases[c][i])) << count << " slots, slot " << i;
        }
    }
}

} // namespace
} // namespace brindle
