#include "effects/Eq.h"

#include "EffectHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace brindle {
namespace {

using test::kRates;
using test::kTwoPi;
using Complex = std::complex<double>;

// Response of the section's own coefficients at angular frequency w (radians per sample).
Complex sectionResponse(const TDSP3BandEQ& eq, double w) {
    const Complex z1 = std::polar(1.0, -w);
    const Complex z2 = z1 * z1;
    return (eq.B0 + eq.B1 * z1 + eq.B2 * z2) / (1.0 + eq.A1 * z1 + eq.A2 * z2);
}

double linear(double dB) {
    return std::pow(2.0, dB / 6.0);
}

// The analogue prototype mapped through the bilinear transform prewarped at f0, derived from the
// prototype alone: s = j tan(w/2) / tan(pi f0 / R).
Complex prototypeResponse(double lowDb, double midDb, double highDb, double power, double f0,
                          double rate, double w) {
    const Complex s(0.0, std::tan(w / 2.0) / std::tan(kTwoPi / 2.0 * f0 / rate));
    return (linear(highDb) * s * s + linear(midDb) * s / power + linear(lowDb)) /
           (s * s + s / power + 1.0);
}

void setSection(TDSP3BandEQ& eq, double lowDb, double midDb, double highDb, double frequency,
                double power) {
    eq.SetLowGain(lowDb);
    eq.SetMidGain(midDb);
    eq.SetHighGain(highDb);
    eq.SetFrequency(frequency);
    eq.SetPower(power);
}

TEST(TDSP3BandEQ, SettersClampToTheirRanges) {
    struct Case {
        void (TDSP3BandEQ::*setter)(double);
        double TDSP3BandEQ::*field;
        double value, stored;
    };
    const Case cases[] = {
        {&TDSP3BandEQ::SetFrequency, &TDSP3BandEQ::Frequency, 0.0, 1.0},
        {&TDSP3BandEQ::SetFrequency, &TDSP3BandEQ::Frequency, 40000.0, 32767.0},
        {&TDSP3BandEQ::SetFrequency, &TDSP3BandEQ::Frequency, NAN, 1.0},
        {&TDSP3BandEQ::SetMidGain, &TDSP3BandEQ::MidGain, 20.0, 15.0},
        {&TDSP3BandEQ::SetLowGain, &TDSP3BandEQ::LowGain, -16.0, -15.0},
        {&TDSP3BandEQ::SetHighGain, &TDSP3BandEQ::HighGain, 7.5, 7.5},
        {&TDSP3BandEQ::SetPower, &TDSP3BandEQ::Power, 1.0, 0.99},
        {&TDSP3BandEQ::SetPower, &TDSP3BandEQ::Power, 0.0, 0.01},
    };
    for (const Case& c : cases) {
        TDSP3BandEQ eq;
        (eq.*c.setter)(c.value);
        EXPECT_EQ(eq.*c.field, c.stored) << "value " << c.value;
    }
}

TEST(TDSP3BandEQ, OutputsSilenceUntilTheFirstSetter) {
    TDSP3BandEQ eq;
    double x = 1.0;
    eq.ProcessValue(x);
    EXPECT_EQ(x, 0.0);
}

// Gains at 0 Hz, at the centre and at Nyquist, from the section's coefficients, at every rate.
TEST(TDSP3BandEQ, GainsAtDcCentreAndNyquist) {
    struct Case {
        double lowDb, midDb, highDb, power;
    };
    const Case cases[] = {{0, 0, 0, 0.3},   {6, 0, 0, 0.01},  {-15, 15, -15, 0.5},
                          {3, -9, 3, 0.99}, {12, 4, -6, 0.2}, {-6, 12, 9, 0.05}};
    for (int rate : kRates) {
        TDSPRateInfo info = MakeRateInfo(rate, rate / 1000);
        for (const Case& c : cases) {
            TDSP3BandEQ eq;
            eq.SetRateInfo(&info);
            setSection(eq, c.lowDb, c.midDb, c.highDb, 1000.0, c.power);
            SCOPED_TRACE(testing::Message() << rate << " Hz, " << c.lowDb << "/" << c.midDb << "/"
                                            << c.highDb << " dB");
            EXPECT_NEAR(std::abs(sectionResponse(eq, 0.0)), linear(c.lowDb), 1e-9);
            EXPECT_NEAR(std::abs(sectionResponse(eq, kTwoPi / 2)), linear(c.highDb), 1e-9);
            if (c.lowDb == c.highDb) {
                const double centre = kTwoPi * 1000.0 * info.RateRatio / rate;
                EXPECT_NEAR(std::abs(sectionResponse(eq, centre)), linear(c.midDb), 1e-9);
            }
        }
    }
}

TEST(TDSP3BandEQ, CentreFrequencyScalesWithTheRateAndStopsBelowNyquist) {
    struct Case {
        int rate;
        double setting, usedHz;
    };
    const Case cases[] = {
        {96000, 1000.0, 1000.0 * 96000.0 / 44100.0}, // 2176.9 Hz
        {44100, 32767.0, 44100.0 * 100.0 / 201.0},   // 21940.3 Hz
        {48000, 5000.0, 5000.0 * 48000.0 / 44100.0},
    };
    for (const Case& c : cases) {
        TDSPRateInfo info = MakeRateInfo(c.rate, c.rate / 1000);
        TDSP3BandEQ eq;
        eq.SetRateInfo(&info);
        setSection(eq, 0.0, 12.0, 0.0, c.setting, 0.99);
        const double w = kTwoPi * c.usedHz / c.rate;
        EXPECT_NEAR(std::abs(sectionResponse(eq, w)), 4.0, 1e-6) << c.rate << " " << c.setting;
        EXPECT_LT(std::abs(sectionResponse(eq, w * 0.5)), 3.0);
    }
}

// Flushing of tiny outputs: after an impulse the output decays to exact zeros, never passing
// through denormal numbers.
TEST(TDSP3BandEQ, DecaysToExactZerosWithoutDenormals) {
    TDSPRateInfo info = MakeRateInfo(44100, 44);
    TDSP3BandEQ eq;
    eq.SetRateInfo(&info);
    setSection(eq, 3.0, -6.0, 2.0, 2000.0, 0.5);
    double x = 1.0;
    eq.ProcessValue(x);
    int zerosInARow = 0;
    for (int i = 0; i < 200000 && zerosInARow < 10; ++i) {
        double y = 0.0;
        eq.ProcessValue(y);
        ASSERT_NE(std::fpclassify(y), FP_SUBNORMAL) << "sample " << i;
        zerosInARow = y == 0.0 ? zerosInARow + 1 : 0;
    }
    EXPECT_EQ(zerosInARow, 10);
}

// A 440 Hz tone through the section with its centre on the tone and the centre gain swept by a
// 4 Hz sine over +-12 dB, set once per block as the modulation matrix does. Stepped once a
// millisecond the sweep puts sidebands at k kHz +-440 Hz; gliding across each block it leaves
// them far below the tone (stepped: -55 dBc). Returns the strongest of them in dB below the tone.
double steppingSidebands() {
    TDSPRateInfo info = MakeRateInfo(44100, 44);
    TDSP3BandEQ eq;
    eq.SetRateInfo(&info);
    setSection(eq, 0.0, 0.0, 0.0, 440.0, 0.3);
    std::vector<double> y;
    for (int block = 0; block < 1000; ++block) {
        eq.SetMidGain(12.0 * std::sin(kTwoPi * 4.0 * block / 1000.0));
        std::vector<double> x(44);
        for (int i = 0; i < 44; ++i)
            x[std::size_t(i)] = 0.25 * std::sin(kTwoPi * 440.0 * (block * 44 + i) / 44100.0);
        eq.ProcessBlock(x.data());
        y.insert(y.end(), x.begin(), x.end());
    }
    return test::steppingSidebands(y, 4410, 32768, 440.0, 44100.0, 44);
}

TEST(TDSP3BandEQ, AModulatedGainGlidesAcrossTheBlock) {
    const double glided = steppingSidebands();
    RecordProperty("stepping_sidebands_dBc", std::to_string(glided));
    EXPECT_LT(glided, -60.0);
}

// The glide lands on exactly the new settings: a section that glided from one setting to another
// over silence (its memory stays empty) then filters exactly as one that took them at once.
TEST(TDSP3BandEQ, AGlideEndsOnExactlyTheNewSettings) {
    TDSPRateInfo info = MakeRateInfo(44100, 44);
    TDSP3BandEQ glided, jumped;
    for (TDSP3BandEQ* eq : {&glided, &jumped}) {
        eq->SetRateInfo(&info);
        setSection(*eq, 3.0, -6.0, 2.0, 2000.0, 0.5);
        std::vector<double> silence(44, 0.0);
        eq->ProcessBlock(silence.data());
    }
    setSection(glided, -9.0, 12.0, -3.0, 300.0, 0.1);
    std::vector<double> silence(44, 0.0);
    glided.ProcessBlock(silence.data());
    jumped.Clear();
    setSection(jumped, -9.0, 12.0, -3.0, 300.0, 0.1);
    EXPECT_EQ(glided.B0, jumped.B0);
    EXPECT_EQ(glided.A2, jumped.A2);
    std::vector<double> a(44), b(44);
    for (int block = 0; block < 3; ++block) {
        for (std::size_t i = 0; i < a.size(); ++i)
            a[i] = b[i] = std::sin(0.37 * double(block * 44 + int(i)));
        glided.ProcessBlock(a.data());
        jumped.ProcessBlock(b.data());
        ASSERT_EQ(a, b) << block;
    }
}

TEST(TDSP3BandEQ, RateChangeClearsTheMemory) {
    TDSPRateInfo info = MakeRateInfo(44100, 44);
    TDSP3BandEQ eq;
    eq.SetRateInfo(&info);
    setSection(eq, 6.0, 0.0, 0.0, 1000.0, 0.3);
    for (int i = 0; i < 100; ++i) {
        double x = 1.0;
        eq.ProcessValue(x);
    }
    TDSPRateInfo other = MakeRateInfo(48000, 48);
    eq.SetRateInfo(&other);
    double x = 0.0;
    eq.ProcessValue(x);
    EXPECT_EQ(x, 0.0);
}

// Two sections run side by side (ProcessPair) give each section's own ProcessBlock results to
// the last bit: other settings on each side, one side gliding while the other holds, then both,
// and signals so small that the flush of tiny values acts; outputs and memories, block after
// block.
TEST(TDSP3BandEQ, PairedSectionsMatchEachSectionAlone) {
    TDSPRateInfo info = MakeRateInfo(44100, 44);
    TDSP3BandEQ pairL, pairR, aloneL, aloneR;
    for (TDSP3BandEQ* eq : {&pairL, &pairR, &aloneL, &aloneR})
        eq->SetRateInfo(&info);
    for (TDSP3BandEQ* eq : {&pairL, &aloneL})
        setSection(*eq, 6.0, -3.0, 2.0, 1000.0, 0.3);
    for (TDSP3BandEQ* eq : {&pairR, &aloneR})
        setSection(*eq, -9.0, 12.0, -4.0, 300.0, 0.05);
    std::mt19937 generator(5);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    for (int block = 0; block < 40; ++block) {
        if (block == 10) // the right side glides alone
            for (TDSP3BandEQ* eq : {&pairR, &aloneR})
                eq->SetMidGain(-6.0);
        if (block == 20) // both glide
            for (TDSP3BandEQ* eq : {&pairL, &pairR, &aloneL, &aloneR})
                eq->SetFrequency(2500.0);
        // Blocks 25 and on: inputs near the smallest normal numbers, where outputs flush to 0.
        const double scale = block < 25 ? 1.0 : 1e-306;
        std::vector<double> left(44), right(44);
        for (std::size_t i = 0; i < 44; ++i) {
            left[i] = scale * value(generator);
            right[i] = scale * value(generator);
        }
        std::vector<double> aloneLeft = left, aloneRight = right;
        TDSP3BandEQ::ProcessPair(pairL, pairR, left.data(), right.data());
        aloneL.ProcessBlock(aloneLeft.data());
        aloneR.ProcessBlock(aloneRight.data());
        ASSERT_EQ(left, aloneLeft) << "block " << block;
        ASSERT_EQ(right, aloneRight) << "block " << block;
        for (auto [paired, alone] : {std::pair{&pairL, &aloneL}, std::pair{&pairR, &aloneR}}) {
            ASSERT_EQ(paired->X1, alone->X1);
            ASSERT_EQ(paired->X2, alone->X2);
            ASSERT_EQ(paired->Y1, alone->Y1);
            ASSERT_EQ(paired->Y2, alone->Y2);
        }
    }
}

// ---------------------------------------------------------------------------------------------

class XEqTest : public testing::Test {
protected:
    void prepare(int rate) {
        info = MakeRateInfo(rate, rate / 1000);
        eq.SetRateInfo(&info);
        test::setWetOnly(eq);
    }
    void setBoth(double lowDb, double midDb, double highDb, double frequency, double power) {
        setSection(eq.EqL, lowDb, midDb, highDb, frequency, power);
        setSection(eq.EqR, lowDb, midDb, highDb, frequency, power);
    }

    TDSPRateInfo info{};
    TDSPXEq eq;
};

// A steady sine through the unit comes out scaled by the prototype's magnitude at its frequency.
TEST_F(XEqTest, MeasuredSineGainsMatchTheTransferFunction) {
    const double frequencies[] = {40.0, 300.0, 1000.0, 2500.0, 8000.0, 16000.0};
    for (int rate : kRates) {
        prepare(rate);
        const double low = 9.0, mid = -12.0, high = 4.0, power = 0.25, centre = 1500.0;
        setBoth(low, mid, high, centre, power);
        const double f0 = centre * double(rate) / 44100.0;
        for (double f : frequencies) {
            const std::size_t length = std::size_t(rate) / 2;
            test::StereoSignal signal(length);
            signal.left = test::sine(length, f, rate);
            signal.right = test::sine(length, f, rate, 0.5);
            test::runBlocks(eq, signal);
            const double expected =
                std::abs(prototypeResponse(low, mid, high, power, f0, rate, kTwoPi * f / rate));
            const std::size_t from = length / 2, to = length - length % std::size_t(rate / 1000);
            SCOPED_TRACE(testing::Message() << rate << " Hz, sine " << f);
            EXPECT_NEAR(test::amplitudeAt(signal.left, from, to, f, rate), expected,
                        2e-3 * expected);
            EXPECT_NEAR(test::amplitudeAt(signal.right, from, to, f, rate), 0.5 * expected,
                        1e-3 * expected);
        }
    }
}

TEST_F(XEqTest, FlatSettingsPassTheSignalUnchanged) {
    prepare(48000);
    setBoth(0.0, 0.0, 0.0, 3000.0, 0.4);
    test::StereoSignal signal = test::makeInput(test::InputKind::Noise, 4800, 7);
    const test::StereoSignal input = signal;
    test::runBlocks(eq, signal);
    for (std::size_t i = 0; i < signal.size(); ++i) {
        ASSERT_NEAR(signal.left[i], input.left[i], 1e-12);
        ASSERT_NEAR(signal.right[i], input.right[i], 1e-12);
    }
}

// Output stage: dry and wet gains, pan and the dry path being left out when negligible.
TEST_F(XEqTest, OutputStageMixesDryAndWet) {
    struct Case {
        double mix, pan, gain, dry;
    };
    const Case cases[] = {
        {0.5, 0.5, 1.0, 1.0}, {0.25, 1.0, 0.5, 2.0}, {1.0, 0.0, 1.0, 1.0}, {0.0, 0.3, 1.0, 0.5}};
    for (const Case& c : cases) {
        prepare(44100);
        setBoth(6.0, 6.0, 6.0, 1000.0, 0.5); // a flat gain of 2
        eq.SetMix(c.mix);
        eq.SetPan(c.pan);
        eq.SetGain(c.gain);
        eq.SetDry(c.dry);
        test::StereoSignal signal = test::makeInput(test::InputKind::Noise, 441, 3);
        const test::StereoSignal input = signal;
        test::runBlocks(eq, signal);
        const double dry = (1.0 - c.mix) * c.dry;
        const double wetLeft = 2.0 * c.pan * c.gain * c.mix;
        const double wetRight = 2.0 * (1.0 - c.pan) * c.gain * c.mix;
        for (std::size_t i = 0; i < 440; ++i) {
            ASSERT_NEAR(signal.left[i], input.left[i] * (dry + 2.0 * wetLeft), 1e-9) << i;
            ASSERT_NEAR(signal.right[i], input.right[i] * (dry + 2.0 * wetRight), 1e-9) << i;
        }
    }
}

void randomiseSection(TDSP3BandEQ& eq, test::RandomSettings& random) {
    setSection(eq, random.between(-15, 15), random.between(-15, 15), random.between(-15, 15),
               random.between(1, 32767), random.between(0.01, 0.99));
}

// Random settings (bounds and beyond included) with noise, silence and full scale at every
// rate, a rate change between blocks and enable/disable cycles: the output stays finite.
TEST(XEq, RandomSettingsKeepTheOutputFinite) {
    test::sweepRandomSettings<TDSPXEq>(11, 6, [](TDSPXEq& eq, test::RandomSettings& random) {
        randomiseSection(eq.EqL, random);
        randomiseSection(eq.EqR, random);
    });
}

TEST(XEq, ProcessingBeforeAnyRateIsHarmless) {
    TDSPXEq eq;
    double left[44] = {1.0}, right[44] = {1.0};
    eq.ProcessStereo(left, right);
    EXPECT_EQ(left[0], 1.0);
}

} // namespace
} // namespace brindle
