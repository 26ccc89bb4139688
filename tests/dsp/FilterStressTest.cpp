// Stress sweep over every filter type at 44100, 48000 and 96000 Hz: every combination of low,
// middle and high cutoff, resonance and bandwidth, driven by full-scale white noise, a full-scale
// square and impulses, then silence. Outputs must be finite, within kOutputBound, and never
// denormal (exponent field zero with a non-zero mantissa): silence ends in exact zeros or in
// normal numbers.

#include "FilterTestUtil.h"

#include "dsp/MultiFilter.h"

#include <gtest/gtest.h>

#include <random>

namespace brindle::test {
namespace {

// The loudest member is the peaking EQ: its bell reaches A^2 = 10^(2 * 1.9675 * 0.999), about
// 8500 (+78.6 dB), at full resonance. Every other member stays below 100 for inputs within +-1;
// the clamps of the IIR notch (32768) and the bilinear sections (900000) are never reached.
constexpr double kOutputBound = 10000.0;

enum class Signal { Noise, Square, Impulses };

// 100 ms of the signal followed by 100 ms of silence, in whole one-millisecond blocks.
std::vector<double> MakeSignal(Signal kind, const TDSPRateInfo& info, double amplitude) {
    const std::size_t active = std::size_t(100 * info.MsLength);
    std::vector<double> v(active * 2, 0.0);
    std::mt19937 generator(11);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    for (std::size_t i = 0; i < active; ++i) {
        switch (kind) {
        case Signal::Noise:
            v[i] = uniform(generator);
            break;
        case Signal::Square:
            v[i] = (i / 50) % 2 ? 1.0 : -1.0;
            break; // 441 Hz at 44100
        case Signal::Impulses:
            v[i] = i % std::size_t(10 * info.MsLength) == 0 ? 1.0 : 0.0;
            break;
        }
        v[i] *= amplitude;
    }
    return v;
}

class FilterStress : public ::testing::TestWithParam<int> {};

void Sweep(int rate, double amplitude, const std::vector<Signal>& kinds) {
    TDSPRateInfo info = MakeRateInfo(rate, rate / 1000);
    const std::size_t block = std::size_t(info.MsLength);
    const double cutoffs[] = {0.001, 2000.0, 22050.0};
    const double amounts[] = {0.001, 0.5, 0.999}; // resonance and bandwidth
    std::vector<std::vector<double>> signals;
    for (Signal kind : kinds)
        signals.push_back(MakeSignal(kind, info, amplitude));
    std::vector<double> out;
    for (int type = 0; type < kFilterTypeCount; ++type) {
        std::unique_ptr<TDSPFilter> filter = TDSPMultiFilter::CreateFilter(type);
        filter->SetRateInfo(&info);
        for (double cutoff : cutoffs)
            for (double resonance : amounts)
                for (double bandwidth : amounts)
                    for (std::size_t s = 0; s < signals.size(); ++s) {
                        filter->SetCutoff(cutoff);
                        filter->SetResonance(resonance);
                        filter->SetBandwidth(bandwidth);
                        filter->Clear();
                        out = signals[s];
                        for (std::size_t start = 0; start < out.size(); start += block)
                            filter->ProcessBlock(out.data() + start);
                        for (std::size_t i = 0; i < out.size(); ++i) {
                            const double y = out[i];
                            if (std::isfinite(y) && std::fabs(y) <= kOutputBound &&
                                std::fpclassify(y) != FP_SUBNORMAL)
                                continue;
                            FAIL() << TDSPMultiFilter::TypeName(type) << " at " << rate
                                   << " Hz, cutoff " << cutoff << ", resonance " << resonance
                                   << ", bandwidth " << bandwidth << ", signal " << s << ": sample "
                                   << i << " = " << y;
                        }
                    }
    }
}

TEST_P(FilterStress, FullScaleSignalsStayFiniteBoundedAndFreeOfDenormals) {
    Sweep(GetParam(), 1.0, {Signal::Noise, Signal::Square, Signal::Impulses});
}

// Signals close to the bottom of the number range: no path of any member may turn them into
// denormals (recursive states snap to zero below 1e-30).
TEST_P(FilterStress, TinySignalsNeverProduceDenormals) {
    Sweep(GetParam(), 1e-300, {Signal::Noise});
}

INSTANTIATE_TEST_SUITE_P(Rates, FilterStress, ::testing::Values(44100, 48000, 96000));

} // namespace
} // namespace brindle::test
