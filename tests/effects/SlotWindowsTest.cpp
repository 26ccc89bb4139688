#include "effects/SlotWindows.h"
#include "effects/XFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
                    std::vector<std::vector<double>> outputs(kWindowedSlots);
                    const double* pointers[kWindowedSlots];
                    for (int i = 0; i < kWindowedSlots; ++i) {
                        outputs[std::size_t(i)].resize(std::size_t(n));
                        for (double& v : outputs[std::size_t(i)])
                            v = value(generator);
                        pointers[i] = outputs[std::size_t(i)].data();
                    }
                    std::vector<double> fast(outputs[0].size());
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
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    const std::vector<float> table = shapeTable();
    const float startPhases[] = {-0.3f, 1.7f, -2.5f, 3.0f};
    const float widths[] = {0.1f, 0.3f, 0.5f, 0.9f};
    constexpr int n = 150;
    for (int count = 1; count <= kWindowedSlots; ++count)
        for (bool shaped : {true, false}) {
            std::vector<std::vector<double>> outputs(kWindowedSlots, std::vector<double>(n));
            const double* pointers[kWindowedSlots];
            for (int i = 0; i < kWindowedSlots; ++i) {
                for (double& v : outputs[std::size_t(i)])
                    v = value(generator);
                pointers[i] = outputs[std::size_t(i)].data();
            }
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

} // namespace
} // namespace brindle
