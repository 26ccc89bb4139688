// Every filter type with its coefficients changing while it runs, as the modulation matrix and
// automation change them: cutoff, resonance and bandwidth jump once per millisecond, at the
// fastest LFO rate and the full amount, between the ends of their ranges, driven by full-scale
// noise. The output stays finite and bounded.

#include "FilterTestUtil.h"

#include "dsp/MultiFilter.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace brindle::test {
namespace {

// A stable member with inputs within full scale stays below 10000 (FilterStressTest). Jumps like
// these drove the Butterworth, cookbook, ladder and peaking sections to infinity within a second
// (up to +17 dB per jump). The state guard brings every state back below 1.9 times 2^16 at the
// end of each block; within one block a jump can still lift the output by some 40 dB more. The
// bound says that the output stays finite and stops growing there.
constexpr double kModulatedBound = 33554432.0; // 2^25

// One step of a fast LFO at full amount: the fastest LFO (note 60, 261.6 Hz) stepped once per
// millisecond jumps by 0.26 of a cycle per step; the value x in -1..1 sets a parameter to
// (1 + x) times its base, so the parameter jumps between nothing and twice the base.
double FastLfo(int step, int shape) {
    const double phase = std::fmod(step * 0.2616, 1.0);
    switch (shape) {
    case 0: // sine
        return std::sin(2.0 * M_PI * phase);
    case 1: // square
        return phase < 0.5 ? 1.0 : -1.0;
    default: // saw
        return 2.0 * phase - 1.0;
    }
}

struct TModulation {
    const char* Name;
    double CutoffBase, ResonanceBase, BandwidthBase;
    int Shape;
    bool Cutoff, Resonance, Bandwidth;
};

// Cutoff bases on the 0..22050 scale (16384 is the top of the units' cutoff knobs), resonance
// and bandwidth near the top of their ranges, where the poles sit closest to the unit circle.
const TModulation kModulations[] = {
    {"cutoff sine, high resonance", 8000.0, 0.999, 0.5, 0, true, false, false},
    {"cutoff square, high resonance", 11025.0, 0.999, 0.999, 1, true, false, false},
    {"cutoff and resonance saw", 2000.0, 0.5, 0.5, 2, true, true, false},
    {"everything square", 8000.0, 0.5, 0.5, 1, true, true, true},
    {"resonance and bandwidth sine", 300.0, 0.5, 0.5, 0, false, true, true},
};

class FilterModulation : public ::testing::TestWithParam<int> {};

// Ten seconds per type and modulation at 44100 Hz.
TEST_P(FilterModulation, ChangingCoefficientsStayFiniteAndBounded) {
    TDSPRateInfo info = MakeRateInfo(44100, 44);
    const int type = GetParam();
    std::mt19937 generator(5);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    std::vector<double> block(44);
    for (const TModulation& m : kModulations) {
        std::unique_ptr<TDSPFilter> filter = TDSPMultiFilter::CreateFilter(type);
        filter->SetRateInfo(&info);
        double peak = 0.0;
        for (int step = 0; step < 10000; ++step) {
            const double x = 1.0 + FastLfo(step, m.Shape);
            if (m.Cutoff)
                filter->SetCutoff(x * m.CutoffBase);
            if (m.Resonance)
                filter->SetResonance(x * m.ResonanceBase);
            if (m.Bandwidth)
                filter->SetBandwidth(x * m.BandwidthBase);
            for (double& v : block)
                v = noise(generator);
            filter->ProcessBlock(block.data());
            for (double y : block) {
                ASSERT_TRUE(std::isfinite(y))
                    << TDSPMultiFilter::TypeName(type) << ", " << m.Name << ", step " << step;
                peak = std::max(peak, std::fabs(y));
            }
        }
        EXPECT_LE(peak, kModulatedBound) << TDSPMultiFilter::TypeName(type) << ", " << m.Name;
    }
}

// A glide step's one call for all three settings leaves every type as the three setters in turn
// leave it: the same settings, coefficients and output, bit for bit, over steps that change one,
// two, all or none of the settings, go out of range or bring NaN.
TEST_P(FilterModulation, OneCallForAllSettingsEqualsTheThreeSetters) {
    TDSPRateInfo info = MakeRateInfo(44100, 44);
    const int type = GetParam();
    const double nan = std::nan("");
    const double steps[][3] = {{8000.0, 0.5, 0.5},  {8000.0, 0.5, 0.5},   {300.0, 0.5, 0.5},
                               {300.0, 0.9, 0.2},   {20000.0, 0.1, 0.99}, {nan, 0.3, nan},
                               {-5.0, 2.0, -1.0},   {30000.0, nan, 0.7},  {1200.0, 0.999, 0.001},
                               {1200.0, 0.999, 0.5}};
    std::unique_ptr<TDSPFilter> one = TDSPMultiFilter::CreateFilter(type);
    std::unique_ptr<TDSPFilter> three = TDSPMultiFilter::CreateFilter(type);
    one->SetRateInfo(&info);
    three->SetRateInfo(&info);
    std::mt19937 generator(11);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    std::vector<double> a(44), b(44);
    for (const auto& step : steps) {
        one->SetShape(step[0], step[1], step[2]);
        three->SetCutoff(step[0]);
        three->SetResonance(step[1]);
        three->SetBandwidth(step[2]);
        // (Bit patterns: the pass-through type stores even NaN as given.)
        for (const auto field :
             {&TDSPFilter::Cutoff, &TDSPFilter::Resonance, &TDSPFilter::Bandwidth})
            EXPECT_EQ(std::bit_cast<std::uint64_t>((*one).*field),
                      std::bit_cast<std::uint64_t>((*three).*field))
                << TDSPMultiFilter::TypeName(type);
        for (std::size_t i = 0; i < a.size(); ++i)
            a[i] = b[i] = noise(generator);
        one->ProcessBlock(a.data());
        three->ProcessBlock(b.data());
        for (std::size_t i = 0; i < a.size(); ++i)
            ASSERT_EQ(std::bit_cast<std::uint64_t>(a[i]), std::bit_cast<std::uint64_t>(b[i]))
                << TDSPMultiFilter::TypeName(type) << ", sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Types, FilterModulation, ::testing::Range(0, kFilterTypeCount));

} // namespace
} // namespace brindle::test
