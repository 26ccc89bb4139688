#pragma once
// Shared helpers of the effect unit tests: running a stereo unit over whole signals block by
// block, measuring a sine's amplitude, and the input signals of the robustness sweeps.

#include "effects/StereoEffect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace brindle::test {

inline constexpr double kTwoPi = 6.283185307179586;

struct StereoSignal {
    std::vector<double> left, right;

    explicit StereoSignal(std::size_t length = 0) : left(length, 0.0), right(length, 0.0) {}
    std::size_t size() const { return left.size(); }
};

// Runs the unit over the whole signal in place, one millisecond block per ProcessStereo call.
// A trailing part shorter than a block is left as it is.
inline void runBlocks(TDSPControl& unit, StereoSignal& signal) {
    const std::size_t block = std::size_t(unit.RateInfo->MsLength);
    for (std::size_t start = 0; start + block <= signal.size(); start += block)
        unit.ProcessStereo(signal.left.data() + start, signal.right.data() + start);
}

inline std::vector<double> sine(std::size_t length, double frequency, double rate,
                                double amplitude = 1.0) {
    std::vector<double> out(length);
    for (std::size_t i = 0; i < length; ++i)
        out[i] = amplitude * std::sin(kTwoPi * frequency * double(i) / rate);
    return out;
}

// Amplitude of the component at frequency in x[from .. to), by projection on sine and cosine
// (the range should hold a whole number of periods, or many of them).
inline double amplitudeAt(const std::vector<double>& x, std::size_t from, std::size_t to,
                          double frequency, double rate) {
    double s = 0.0, c = 0.0;
    for (std::size_t i = from; i < to; ++i) {
        const double phase = kTwoPi * frequency * double(i) / rate;
        s += x[i] * std::sin(phase);
        c += x[i] * std::cos(phase);
    }
    return 2.0 * std::hypot(s, c) / double(to - from);
}

// Magnitude of the Hann-windowed spectrum of x[from, from + n) at f Hz.
inline double spectrumAt(const std::vector<double>& x, std::size_t from, std::size_t n, double f,
                         double rate) {
    double re = 0.0, im = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double w = 0.5 - 0.5 * std::cos(kTwoPi * double(i) / double(n));
        const double phase = kTwoPi * f * double(i) / rate;
        re += w * x[from + i] * std::cos(phase);
        im -= w * x[from + i] * std::sin(phase);
    }
    return std::hypot(re, im);
}

// What a setting stepped once per block of `block` samples leaves beside a tone: the strongest
// component within 40 Hz of k times the block rate plus or minus the tone (k = 1 .. 4), in dB
// below the tone, over the Hann-windowed y[from, from + n).
inline double steppingSidebands(const std::vector<double>& y, std::size_t from, std::size_t n,
                                double tone, double rate, int block) {
    const double level = spectrumAt(y, from, n, tone, rate);
    double strongest = 0.0;
    for (int k = 1; k <= 4; ++k)
        for (double side : {-tone, tone})
            for (double offset = -40.0; offset <= 40.0; offset += 2.0)
                strongest = std::max(strongest, spectrumAt(y, from, n,
                                                           k * rate / block + side + offset, rate));
    return 20.0 * std::log10(strongest / level);
}

inline bool allFinite(const std::vector<double>& x) {
    for (double v : x)
        if (!std::isfinite(v))
            return false;
    return true;
}

inline double peakOf(const std::vector<double>& x, std::size_t from = 0) {
    double peak = 0.0;
    for (std::size_t i = from; i < x.size(); ++i)
        peak = std::max(peak, std::fabs(x[i]));
    return peak;
}

// The inputs of the robustness sweeps.
enum class InputKind { Noise, Silence, FullScale };
inline constexpr InputKind kInputKinds[] = {InputKind::Noise, InputKind::Silence,
                                            InputKind::FullScale};

inline StereoSignal makeInput(InputKind kind, std::size_t length, std::uint32_t seed) {
    StereoSignal signal(length);
    std::mt19937 generator(seed);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    for (std::size_t i = 0; i < length; ++i) {
        switch (kind) {
        case InputKind::Noise:
            signal.left[i] = uniform(generator);
            signal.right[i] = uniform(generator);
            break;
        case InputKind::Silence:
            break;
        case InputKind::FullScale: // a square wave at full scale, 100 Hz at 44100 Hz
            signal.left[i] = (i / 220) % 2 ? -1.0 : 1.0;
            signal.right[i] = -signal.left[i];
            break;
        }
    }
    return signal;
}

inline constexpr int kRates[] = {44100, 48000, 96000};

// A random value in low .. high, now and then exactly at a bound or beyond it (the clamps).
class RandomSettings {
public:
    explicit RandomSettings(std::uint32_t seed) : generator(seed) {}

    double between(double low, double high) {
        const int pick = int(generator() % 10);
        const double span = high - low;
        switch (pick) {
        case 0:
            return low;
        case 1:
            return high;
        case 2:
            return low - span * 0.5; // below the range
        case 3:
            return high + span * 0.5; // above the range
        default:
            return low + span * unit(generator);
        }
    }
    int integer(int low, int high) {
        return low + int(generator() % std::uint32_t(high - low + 1));
    }
    bool flag() { return generator() % 2 != 0; }

private:
    std::mt19937 generator;
    std::uniform_real_distribution<double> unit{0.0, 1.0};
};

// Output stage with both wet gains 1 and no dry path: Mix 1, Pan 0.5, Gain 1.
inline void setWetOnly(TDSPStereoEffect& unit) {
    unit.SetMix(1.0);
    unit.SetPan(0.5);
    unit.SetGain(1.0);
}

// The output stage settings every sweep randomises.
inline void randomiseOutputStage(TDSPStereoEffect& unit, RandomSettings& random) {
    unit.SetGain(random.between(-32.0, 32.0));
    unit.SetDry(random.between(-32.0, 32.0));
    unit.SetMix(random.between(0.0, 1.0));
    unit.SetPan(random.between(0.0, 1.0));
    unit.SetInvertLeft(random.flag());
    unit.SetInvertRight(random.flag());
    unit.SetInputAmount(random.between(0.0, 2.0));
}

// The robustness sweep: for every rate, input kind and trial a fresh unit gets random settings
// (configure), processes a tenth of a second, goes through an enable cycle and a rate change,
// gets new settings and processes again. Every output sample must be finite.
template <class Unit, class Configure>
void sweepRandomSettings(std::uint32_t seed, int trials, Configure configure) {
    RandomSettings random(seed);
    for (int rate : kRates) {
        for (InputKind kind : kInputKinds) {
            for (int trial = 0; trial < trials; ++trial) {
                TDSPRateInfo info = MakeRateInfo(rate, rate / 1000);
                TDSPRateInfo other = MakeRateInfo(48000, 48);
                auto unit = std::make_unique<Unit>();
                unit->SetRateInfo(&info);
                randomiseOutputStage(*unit, random);
                configure(*unit, random);
                StereoSignal signal = makeInput(kind, std::size_t(rate) / 10, seed + trial);
                runBlocks(*unit, signal);
                unit->SetEnabled(false);
                unit->SetEnabled(true);
                unit->SetRateInfo(&other);
                configure(*unit, random);
                runBlocks(*unit, signal);
                EXPECT_TRUE(allFinite(signal.left) && allFinite(signal.right))
                    << rate << " Hz, input " << int(kind) << ", trial " << trial;
            }
        }
    }
}

} // namespace brindle::test
