// "Output Gain" automated under a tone, one host block per sub-block as a host sends changes at
// their sample: the gain glides across each sub-block instead of stepping at its start, so the
// stepping's sidebands (k times the sub-block rate, plus and minus the tone) stay far below the
// tone (stepped, they measured -52 dBc); a held gain sounds exactly as before.

#include "host/PluginHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace brindle::test {
namespace {

constexpr double kRate = 44100.0;
constexpr int kSubBlock = 44; // one millisecond at 44.1 kHz: each host block is one sub-block
constexpr int kOutputGain = 307;
constexpr double kGainLow = -1502.0, kGainHigh = 1502.0;

float normalisedGain(double gain) {
    return float((gain * 1000.0 - kGainLow) / (kGainHigh - kGainLow));
}

// A 440 Hz sine at -12 dBFS for `blocks` host blocks of one sub-block each, PerBlock(plugin,
// time of the block's first sample) called before each block; the left output.
template <class F> std::vector<double> renderTone(int blocks, int program, F PerBlock) {
    TInstance plugin;
    plugin.Dispatch(effSetSampleRate, 0, 0, nullptr, float(kRate));
    plugin.Dispatch(effSetBlockSize, 0, kSubBlock);
    plugin.Dispatch(effMainsChanged, 0, 1);
    plugin.Dispatch(effSetProgram, 0, program);
    plugin.Set(0, 1.0f); // "Volume" full
    std::vector<float> in(kSubBlock), outL(kSubBlock), outR(kSubBlock);
    std::vector<double> left;
    for (int block = 0; block < blocks; ++block) {
        const double start = double(block * kSubBlock) / kRate;
        PerBlock(plugin, start);
        for (int i = 0; i < kSubBlock; ++i)
            in[std::size_t(i)] = float(0.25 * std::sin(2.0 * M_PI * 440.0 * (start + i / kRate)));
        float* inputs[2] = {in.data(), in.data()};
        float* outputs[2] = {outL.data(), outR.data()};
        plugin.ProcessReplacing(inputs, outputs, kSubBlock);
        left.insert(left.end(), outL.begin(), outL.end());
    }
    return left;
}

// The tone with "Output Gain" set before each block to gain(time).
template <class Gain> std::vector<double> render(int blocks, Gain gain) {
    return renderTone(blocks, 0, [&](TInstance& plugin, double start) {
        plugin.Set(kOutputGain, normalisedGain(gain(start)));
    });
}

// Magnitude of the Hann-windowed spectrum of x[from, from + n) at f Hz.
double magnitudeAt(const std::vector<double>& x, std::size_t from, std::size_t n, double f) {
    std::complex<double> sum = 0.0;
    const std::complex<double> turn = std::polar(1.0, -2.0 * M_PI * f / kRate);
    std::complex<double> phase = 1.0;
    for (std::size_t i = 0; i < n; ++i, phase *= turn) {
        const double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * double(i) / double(n));
        sum += w * x[from + i] * phase;
    }
    return std::abs(sum);
}

// The strongest component within 40 Hz of k x (sub-block rate) +/- 440 Hz, k = 1 .. 4, in dB
// below the tone.
double steppingSidebands(const std::vector<double>& y, std::size_t from, std::size_t n) {
    const double tone = magnitudeAt(y, from, n, 440.0);
    double strongest = 0.0;
    for (int k = 1; k <= 4; ++k)
        for (double side : {-440.0, 440.0})
            for (double offset = -40.0; offset <= 40.0; offset += 2.0) {
                const double f = k * kRate / kSubBlock + side + offset;
                strongest = std::max(strongest, magnitudeAt(y, from, n, f));
            }
    return 20.0 * std::log10(strongest / tone);
}

// A 4 Hz sine sweeping the gain over 30 dB: its own sidebands die out within a few tens of
// hertz of the tone, so what lies near the stepping frequencies is stepping.
TEST(GainGlide, AFourHertzSweepOnOutputGainLeavesNoSteppingSidebands) {
    const auto sweep = [](double t) { return 0.75 + 0.25 * std::sin(2.0 * M_PI * 4.0 * t); };
    const std::vector<double> y = render(1200, sweep);
    const double sidebands = steppingSidebands(y, 8820, 32768);
    RecordProperty("stepping_sidebands_dBc", std::to_string(sidebands));
    EXPECT_LT(sidebands, -60.0);
}

// Factory programs whose modulation moves a unit's output gain or a filter's cutoff every
// millisecond: gains and filter settings glide across each sub-block too (stepped, "Tremolo"
// measured -48 dBc and "LFO Wah" -47 dBc).
TEST(GainGlide, ModulatedGainsAndFiltersLeaveNoSteppingSidebands) {
    for (const int program : {97 /* Tremolo */, 101 /* LFO Wah */}) {
        SCOPED_TRACE(program);
        const std::vector<double> y = renderTone(1200, program, [](TInstance&, double) {});
        const double sidebands = steppingSidebands(y, 8820, 32768);
        RecordProperty("program_" + std::to_string(program) + "_dBc", std::to_string(sidebands));
        EXPECT_LT(sidebands, -60.0);
    }
}

// Once the gain holds, the output is what a gain that never moved gives, sample for sample.
TEST(GainGlide, AHeldGainSoundsAsItAlwaysDid) {
    const std::vector<double> held = render(200, [](double) { return 0.5; });
    const std::vector<double> moved = render(200, [](double t) { return t < 0.05 ? 1.0 : 0.5; });
    for (std::size_t i = 2205 + 2 * kSubBlock; i < held.size(); ++i)
        ASSERT_EQ(moved[i], held[i]) << i;
}

} // namespace
} // namespace brindle::test
