#include "effects/Distortion.h"

#include "EffectHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace brindle {
namespace {

constexpr double kRate = 44100.0;
constexpr double kTone = 9000.0;
// A 9 kHz tone at 44.1 kHz repeats every 49 samples, and so does everything a time-invariant
// chain makes of it: all of its output lies on multiples of 900 Hz.
constexpr double kGrid = 900.0;

struct Spectrum {
    double fundamental = 0.0; // amplitude at 9 kHz
    double aliased = 0.0;     // largest amplitude on the grid off the harmonics (DC aside)
    double mean = 0.0;        // DC
};

// A 9 kHz tone at -12 dBFS into a wet-only unit with curve type at drive 0.6 on both sides;
// the spectrum of the left output over the second second.
Spectrum measure(std::uint8_t type, int factor, double drive = 0.6) {
    TDSPRateInfo info = MakeRateInfo(44100, 44);
    TDSPXDistortion unit;
    unit.SetRateInfo(&info);
    test::setWetOnly(unit);
    unit.SetSurround(0.0);
    unit.SetTypeL(type);
    unit.SetTypeR(type);
    unit.SetDriveL(drive);
    unit.SetDriveR(drive);
    unit.SetOversample(factor);
    test::StereoSignal signal(88200);
    signal.left = test::sine(signal.size(), kTone, kRate, 0.25);
    signal.right = signal.left;
    test::runBlocks(unit, signal);
    const std::size_t from = 44100, to = 88200;
    Spectrum result;
    for (std::size_t i = from; i < to; ++i)
        result.mean += signal.left[i] / double(to - from);
    result.fundamental = test::amplitudeAt(signal.left, from, to, kTone, kRate);
    for (int bin = 1; bin * kGrid < kRate / 2.0; ++bin)
        if (bin % 10 != 0) // 9 and 18 kHz are the tone's own harmonics
            result.aliased = std::max(result.aliased,
                                      test::amplitudeAt(signal.left, from, to, bin * kGrid, kRate));
    return result;
}

// The same curve on the tone sampled exactly at factor times the rate, with everything above
// 22.05 kHz dropped exactly: the aliasing that rate leaves, whatever the resampling filters.
// averaged: the curve as the oversampled unit runs it (ShapeAveraged); otherwise plain.
Spectrum ideal(std::uint8_t type, int factor, bool averaged = true, double drive = 0.6) {
    const double rate = kRate * factor;
    const double gain = std::pow(5.0, (127.0 * drive - 32.0) / 127.0);
    std::vector<double> x = test::sine(std::size_t(rate), kTone, rate, 0.25 * gain);
    double previous = 0.0;
    if (averaged)
        TDSPXDistortion::ShapeAveraged(type, x.data(), int(x.size()), drive, previous);
    else
        TDSPXDistortion::Shape(type, x.data(), int(x.size()), drive);
    Spectrum result;
    result.fundamental = test::amplitudeAt(x, 0, x.size(), kTone, rate);
    for (int bin = 1; bin * kGrid < kRate / 2.0; ++bin)
        if (bin % 10 != 0)
            result.aliased =
                std::max(result.aliased, test::amplitudeAt(x, 0, x.size(), bin * kGrid, rate));
    return result;
}

double dBc(const Spectrum& s) {
    return 20.0 * std::log10(std::max(s.aliased, 1e-15) / std::max(s.fundamental, 1e-15));
}

// Every curve (the sigmoid of the unnamed types as 0): the table printed is the one to quote.
// Oversampled, the aliasing left is what the faster rate itself leaves for the curve as the unit
// runs it (the resampling filters add none above -45 dBc); 2x and 4x always improve on 1x, and
// where the curve at that rate allows it, 4x is below -40 dBc. The curves with jumps and
// corners are averaged along each step, which takes 20 to 50 dB off their folded partials; of
// the named curves only FbkScream, a sawtooth of the input whose 9 kHz partial is 27 dB below
// its third harmonic, still folds above that.
TEST(DistortionOversample, AliasingOfEveryCurveFallsWithTheFactor) {
    std::printf("curve          1x dBc   2x dBc   4x dBc  exact 4x  plain 4x\n");
    for (int type = 0; type <= 16; ++type) {
        const auto t = std::uint8_t(type);
        const double one = dBc(measure(t, 1)), two = dBc(measure(t, 2)), four = dBc(measure(t, 4)),
                     limit = dBc(ideal(t, 4)), plain = dBc(ideal(t, 4, false));
        std::printf("%2d %-11s %7.1f  %7.1f  %7.1f  %7.1f  %7.1f\n", type,
                    std::string(TDSPXDistortion::CurveName(t)).c_str(), one, two, four, limit,
                    plain);
        EXPECT_LT(two, one - 3.0) << "type " << type;
        EXPECT_LT(four, one - 10.0) << "type " << type;
        EXPECT_LT(four, std::max(limit, -45.0) + 1.5) << "type " << type;
        EXPECT_LE(limit, plain + 0.1) << "type " << type;
        if (limit < -40.0) {
            EXPECT_LT(four, -40.0) << "type " << type;
        }
    }
}

// The curves with jumps or corners, which the oversampled unit averages.
constexpr int kAveragedTypes[] = {4, 6, 7, 10, 11, 13, 15, 16};

// The averaged curves against the plain ones, both sampled exactly at 4x: the folded partials
// drop by at least this much.
TEST(DistortionOversample, AveragingTakesJumpsAndCornersOutOfTheFold) {
    struct Case {
        int type;
        double gainDb;
    };
    const Case cases[] = {{4, 20.0},  {6, 18.0},  {7, 12.0},  {10, 18.0},
                          {11, 18.0}, {13, 25.0}, {15, 18.0}, {16, 18.0}};
    for (const Case& c : cases) {
        const auto t = std::uint8_t(c.type);
        EXPECT_LT(dBc(ideal(t, 4)), dBc(ideal(t, 4, false)) - c.gainDb) << "type " << c.type;
    }
}

// The mean of each averaged curve over a step, checked against the curve itself integrated
// numerically along the step (midpoint rule, 20000 points): steps within one piece, across
// corners and jumps, long steps over several pieces and the drives that move the corners.
TEST(DistortionOversample, AveragedCurvesAreTheCurvesMeanAlongEachStep) {
    const double drives[] = {0.2, 0.3, 0.6, 0.9, 1.0, 1.7};
    const double starts[] = {-2.3, -1.1, -0.42, -0.05, 0.0, 0.13, 0.61, 1.37};
    const double steps[] = {0.001, 0.02, 0.3, -0.7, 1.9, -3.1};
    for (int type : kAveragedTypes)
        for (double d : drives)
            for (double x0 : starts)
                for (double step : steps) {
                    const double x1 = x0 + step;
                    double previous = x0, averaged = x1;
                    TDSPXDistortion::ShapeAveraged(std::uint8_t(type), &averaged, 1, d, previous);
                    constexpr int kPoints = 20000;
                    std::vector<double> line(kPoints);
                    for (int i = 0; i < kPoints; ++i)
                        line[std::size_t(i)] = x0 + step * (i + 0.5) / kPoints;
                    TDSPXDistortion::Shape(std::uint8_t(type), line.data(), kPoints, d);
                    double mean = 0.0, largest = 0.0;
                    for (double v : line) {
                        mean += v / kPoints;
                        largest = std::max(largest, std::fabs(v));
                    }
                    ASSERT_NEAR(averaged, mean, 2e-3 * (1.0 + largest))
                        << "type " << type << ", d " << d << ", " << x0 << " -> " << x1;
                    EXPECT_EQ(previous, x1);
                }
}

// A held input is the plain curve exactly (the step is nil, so the curve is taken at the input);
// an undefined input costs an averaged curve one silent sample, not a stuck channel.
TEST(DistortionOversample, AveragedCurvesHoldAndRecover) {
    for (int type = 0; type <= 16; ++type) {
        const auto t = std::uint8_t(type);
        for (double v : {-1.3, -0.2, 0.0, 0.35, 0.9}) {
            double held[3] = {v, v, v}, plain = v, previous = v;
            TDSPXDistortion::ShapeAveraged(t, held, 3, 0.6, previous);
            TDSPXDistortion::Shape(t, &plain, 1, 0.6);
            for (double h : held)
                EXPECT_EQ(h, plain) << "type " << type << ", v " << v;
        }
    }
    for (int type : kAveragedTypes) {
        const auto t = std::uint8_t(type);
        double x[6] = {0.2, std::nan(""), 0.3, std::numeric_limits<double>::infinity(), 0.1, 0.15};
        double previous = 0.1;
        TDSPXDistortion::ShapeAveraged(t, x, 6, 0.6, previous);
        for (double v : x)
            EXPECT_TRUE(std::isfinite(v)) << "type " << type;
        EXPECT_EQ(previous, 0.15);
        double after = 0.15, plain = 0.15;
        TDSPXDistortion::ShapeAveraged(t, &after, 1, 0.6, previous);
        TDSPXDistortion::Shape(t, &plain, 1, 0.6);
        EXPECT_EQ(after, plain) << "type " << type;
    }
}

// Below drive 0.18 type 16 can reach its cap of 10, which its integral leaves out: it stays the
// plain curve there.
TEST(DistortionOversample, CappedCubicFoldStaysPlain) {
    std::vector<double> x = test::sine(400, 440.0, kRate, 300.0), plain = x;
    double previous = 0.0;
    TDSPXDistortion::ShapeAveraged(16, x.data(), int(x.size()), 0.05, previous);
    TDSPXDistortion::Shape(16, plain.data(), int(plain.size()), 0.05);
    EXPECT_EQ(x, plain);
    EXPECT_EQ(*std::max_element(plain.begin(), plain.end()), 10.0);
}

// Oversampled, the DC blocker takes out what the asymmetric curves put at 0 Hz ("Bass3" at
// drive 0.6 carries 1.2 of it at 1x) and leaves the tone's level alone.
TEST(DistortionOversample, DCIsRemovedOversampled) {
    for (int type : {3, 8, 9, 10, 11, 13}) {
        const auto t = std::uint8_t(type);
        const Spectrum one = measure(t, 1), four = measure(t, 4), two = measure(t, 2);
        EXPECT_GT(std::fabs(one.mean), 0.1) << "type " << type;
        EXPECT_LT(std::fabs(four.mean), 1e-4) << "type " << type;
        EXPECT_LT(std::fabs(two.mean), 1e-4) << "type " << type;
        // The curve's 9 kHz partial, exactly sampled at 4x as the unit runs it, and through the
        // unit at 4x: the filters' ripple, the partials folding onto it and the blocker move it
        // by well under a decibel.
        EXPECT_NEAR(20.0 * std::log10(four.fundamental / ideal(t, 4).fundamental), 0.0, 0.5)
            << "type " << type;
    }
}

// Back at 1x the unit is exactly the plain curve again: the same samples as a unit that never
// left 1x.
TEST(DistortionOversample, BackToOneTimesIsExactlyTheCurve) {
    TDSPRateInfo info = MakeRateInfo(44100, 44);
    TDSPXDistortion plain, switched;
    for (TDSPXDistortion* unit : {&plain, &switched}) {
        unit->SetRateInfo(&info);
        test::setWetOnly(*unit);
        unit->SetTypeL(11);
        unit->SetTypeR(6);
        unit->SetDriveL(0.6);
        unit->SetDriveR(0.45);
        unit->SetClipMode(TDSPXDistortion::ClipTwoSidedAfter);
    }
    test::StereoSignal a(4400), b(4400);
    a.left = b.left = test::sine(4400, 9000.0, kRate, 0.25);
    a.right = b.right = test::sine(4400, 1000.0, kRate, 0.5);
    switched.SetOversample(4);
    EXPECT_EQ(switched.Oversample(), 4);
    test::StereoSignal warm = b;
    test::runBlocks(switched, warm);
    switched.SetOversample(1);
    EXPECT_EQ(switched.Oversample(), 1);
    test::runBlocks(plain, a);
    test::runBlocks(switched, b);
    EXPECT_EQ(a.left, b.left);
    EXPECT_EQ(a.right, b.right);
}

// Every factor on every block size the rates give, with the loudest inputs and every clip mode:
// finite output, and nothing but silence from silence.
TEST(DistortionOversample, EveryFactorStaysFiniteAndSilentOnSilence) {
    for (int rate : {22050, 44100, 48000, 96000, 192000})
        for (int factor : {2, 4})
            for (int clip = 0; clip <= 4; ++clip) {
                TDSPRateInfo info = MakeRateInfo(rate, rate / 1000);
                TDSPXDistortion unit;
                unit.SetRateInfo(&info);
                test::setWetOnly(unit);
                unit.SetOversample(factor);
                unit.SetClipMode(std::uint8_t(clip));
                unit.SetDriveL(1.0);
                unit.SetTypeL(std::uint8_t(7 + clip));
                test::StereoSignal loud = test::makeInput(test::InputKind::FullScale, 4000, 1);
                test::runBlocks(unit, loud);
                EXPECT_TRUE(test::allFinite(loud.left)) << rate << " " << factor << " " << clip;
                unit.ResetSignal();
                test::StereoSignal quiet(4000);
                test::runBlocks(unit, quiet);
                EXPECT_LT(test::peakOf(quiet.left), 1e-6) << rate << " " << factor << " " << clip;
            }
}

} // namespace
} // namespace brindle
