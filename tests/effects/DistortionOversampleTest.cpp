#include "effects/Distortion.h"

#include "EffectHarness.h"

#include <gtest/gtest.h>

#include <cstdio>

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
Spectrum ideal(std::uint8_t type, int factor, double drive = 0.6) {
    const double rate = kRate * factor;
    const double gain = std::pow(5.0, (127.0 * drive - 32.0) / 127.0);
    std::vector<double> x = test::sine(std::size_t(rate), kTone, rate, 0.25 * gain);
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
// Oversampled, the aliasing left is what the faster rate itself leaves (the resampling filters
// add none above -45 dBc); 2x and 4x always improve on 1x, and where a curve is smooth enough
// for 4x to allow it, 4x is below -40 dBc. Curves with jumps (Grunge's steps, FbkScream's wrap,
// the Bass2/Bass3/SynDist/SynDist3/type 16 breaks) keep partials that fold even at 4x.
TEST(DistortionOversample, AliasingOfEveryCurveFallsWithTheFactor) {
    std::printf("curve          1x dBc   2x dBc   4x dBc  exact 4x\n");
    for (int type = 0; type <= 16; ++type) {
        const auto t = std::uint8_t(type);
        const double one = dBc(measure(t, 1)), two = dBc(measure(t, 2)), four = dBc(measure(t, 4)),
                     limit = dBc(ideal(t, 4));
        std::printf("%2d %-11s %7.1f  %7.1f  %7.1f  %7.1f\n", type,
                    std::string(TDSPXDistortion::CurveName(t)).c_str(), one, two, four, limit);
        EXPECT_LT(two, one - 3.0) << "type " << type;
        EXPECT_LT(four, one - 10.0) << "type " << type;
        EXPECT_LT(four, std::max(limit, -45.0) + 1.5) << "type " << type;
        if (limit < -40.0) {
            EXPECT_LT(four, -40.0) << "type " << type;
        }
    }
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
        // The curve's 9 kHz partial, exactly sampled at 4x, and through the unit at 4x: the
        // filters' ripple, the partials folding onto it and the blocker move it by well under a
        // decibel.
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
