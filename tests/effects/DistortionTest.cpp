#include "effects/Distortion.h"

#include "EffectHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace brindle {
namespace {

double shapeOne(std::uint8_t type, double v, double d) {
    TDSPXDistortion::Shape(type, &v, 1, d);
    return v;
}

// Values worked out by hand from the curve formulas.
TEST(DistortionCurves, KnownValues) {
    struct Case {
        int type;
        double d, v, expected;
    };
    const double sigmoidNorm = 0.5 - 1.0 / (std::exp(0.0001) + 1.0);
    const Case cases[] = {
        {1, 0.0, 0.5, 0.5}, // a = 1: |v| <= 1 passes
        {1, 0.0, 2.0, 1.0},
        {1, 0.0, -3.0, -1.0},
        {1, 0.5, 0.125, 0.5},                    // a = 2^-2
        {2, 0.5, 0.25, std::sin(4.0001 * 0.25)}, // a = 4.0001 >= 1.57: b = 1
        {3, 0.0, 0.5, std::sin(0.5 * (0.1001 - 0.0001 * 0.5)) / (std::sin(0.0001) + 0.1)},
        {4, 0.5, 0.3, 0.250001}, // a = 0.250001
        {4, 0.5, 0.1, 0.0},
        {5, 0.0, 1.0, 1.0}, // atan(0.001) / atan(0.001)
        {5, 0.0, -1.0, -1.0},
        {6, 0.25, 1.0, 0.5001 / std::sin(0.5001)},
        {7, 0.0, 1.0, 0.49995 * 1.6}, // b = 0.5
        {7, 0.0, 2.0, (0.9999 - 1.0) * 1.6},
        {8, 0.0, -2.0, -1.0}, // a = -1
        {8, 0.0, 0.3, 0.6},
        {9, 0.0, 2.0, 1.0}, // a = 1
        {9, 0.0, -0.3, -0.6},
        {10, 0.0, 1.0, 0.999 * 2.001}, // b = c = 0.001, t = 0.001
        {10, 1.0, 0.5, 0.0},           // t = 15.0005: outside -2 .. 1
        {11, 1.0, 0.01, 0.320001 * (1.0 - 0.320001)},
        {11, 1.0, 1.0, -1.0},  // t = 32: beyond the range, positive
        {11, 1.0, -1.0, -2.0}, // t = -32: beyond the range, negative
        {12, 0.0, 0.3, 0.3},   // c = 0
        {12, 1.0, 0.5, 0.0},   // c = 63/64
        {12, 1.0, 1.5, 1.5 - 63.0 / 64.0},
        {12, 1.0, -1.5, -1.5 + 63.0 / 64.0},
        {13, 0.5, 0.4, 0.1},  // d^2 v
        {13, 0.5, 0.8, 1.28}, // 4 d v^2
        {13, 0.5, -0.8, 1.28},
        {14, 0.5, 1.0, 1.2},  // c = 1.2 >= d: 2 d c
        {14, 0.5, -1.0, 0.6}, // -d c
        {14, 0.5, 0.1, -0.06},
        {14, 1.0, 1.0, 2.4},
        {14, 2.0, -1.0, 2.4},  // c = -1.2 < d: -d c
        {14, 2.0, 1.5, -2.0},  // c = 1.8 < d: t = -3.6, below -1.5
        {15, 0.5, 0.5, 0.125}, // v^3
        {15, 0.5, 2.0, 0.2},   // v d |v| = 2 > 1.5: 0.1 t
        {16, 0.0, 0.5, 3.0 * (0.00005 - 0.00005 * 0.00005 * 0.00005) / 0.0001},
        {16, 0.0, 5.0, 10.0},                                                 // 15 capped at 10
        {16, 0.0, -5.0, -3.0 * (0.0005 - 0.0005 * 0.0005 * 0.0005) / 0.0001}, // no lower cap
        {16, 1.0, 0.1, 0.0}, // t = 2.00001: beyond the knee
        {16, 1.0, 0.04, 3.0 * (0.800004 - 0.800004 * 0.800004 * 0.800004)}, // a >= 1: no division
        {17, 0.0, 0.5, (0.5 - 1.0 / (std::exp(0.00005) + 1.0)) / sigmoidNorm},
        {0, 1.0, 1.0, (0.5 - 1.0 / (std::exp(10.0) + 1.0)) / 0.5}, // b > 10: t clamped to 10
        {200, 1.0, -0.001, (0.5 - 1.0 / (std::exp(-0.0800001) + 1.0)) / 0.5},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(shapeOne(std::uint8_t(c.type), c.v, c.d), c.expected, 1e-6)
            << "type " << c.type << ", d " << c.d << ", v " << c.v;
}

// Reference forms of every curve, one sample at a time, for a ramp through each.
double reference(int type, double v, double d) {
    const double sign = v > 0.0 ? 1.0 : (v < 0.0 ? -1.0 : 0.0);
    switch (type) {
    case 1: {
        const double a = std::pow(2.0, -8.0 * d * d);
        return std::fabs(v) > a ? sign : v / a;
    }
    case 2: {
        const double a = 32.0 * std::pow(d, 3) + 0.0001;
        return std::sin(a * v) / (a < 1.57 ? std::sin(a) : 1.0);
    }
    case 3: {
        const double a = 32.0 * d * d + 0.0001;
        return std::sin(v * (a + 0.1 - a * v)) / (a < 1.0 ? std::sin(a) + 0.1 : 1.1);
    }
    case 4: {
        const double a = d * d + 0.000001;
        return a * std::floor(v / a + 0.5);
    }
    case 5: {
        const double y = std::pow(10.0, 3.0 * d * d) - 0.999;
        return std::atan(y * v) / std::atan(y);
    }
    case 6: {
        const double a = 32.0 * std::pow(d, 3) + 0.0001;
        return std::asin(std::sin(a * v)) / (a < 1.0 ? std::sin(a) : 1.0);
    }
    case 7: {
        const double u = (std::pow(5.0, d * d) - 0.5) * v * 0.9999;
        return (u - std::round(u)) * 1.6;
    }
    case 8: {
        const double a = -std::pow(2.0, -8.0 * d * d);
        return v < a ? a : 2.0 * v;
    }
    case 9: {
        const double a = std::pow(2.0, -8.0 * d * d);
        return v > a ? a : 2.0 * v;
    }
    case 10: {
        const double b = 30.0 * std::pow(d, 3) + 0.001;
        const double t = b * v;
        return (-2.0 < t && t < 1.0) ? t * (1.0 - t) * (t + 2.0) / (b < 0.3 ? b : 1.0) : 0.0;
    }
    case 11: {
        const double a = 32.0 * std::pow(d, 3) + 0.0001;
        const double t = a * v;
        if (-1.0 < t && t < 1.618034)
            return t * (1.0 - t) / (a < 1.0 ? a * (a + 1.0) / 2.0 : 1.0);
        return t > 0.0 ? -1.0 : -2.0;
    }
    case 12: {
        const double c = (std::pow(2.0, 6.0 * d) - 1.0) / 64.0;
        return std::fabs(v) > c ? v - sign * c : 0.0;
    }
    case 13:
        return std::fabs(v) <= 1.0 - d ? d * d * v : 4.0 * d * v * v;
    case 14: {
        const double c = 1.2 * v;
        const double t = d <= c ? 2.0 * d * c : -d * c;
        return t < -1.5 ? -2.0 : t;
    }
    case 15: {
        const double t = std::fabs(v) <= 1.0 - d ? v * v * v : v * d * std::fabs(v);
        return std::fabs(t) > 3.0 * d ? t / 10.0 : t;
    }
    case 16: {
        const double a = 20.0 * std::pow(d, 3) + 0.0001;
        const double t = a * v;
        double out = std::fabs(t) >= 1.0 ? 0.0 : 3.0 * (t - t * t * t);
        if (a < 1.0)
            out /= a;
        return std::min(out, 10.0);
    }
    default: {
        const double b = 80.0 * std::pow(d, 5) + 0.0001;
        const double n = b > 10.0 ? 0.5 : 0.5 - 1.0 / (std::exp(b) + 1.0);
        const double t = std::clamp(b * v, -10.0, 10.0);
        return (0.5 - 1.0 / (std::exp(t) + 1.0)) / n;
    }
    }
}

TEST(DistortionCurves, EveryCurveMapsARampAsItsFormulaSays) {
    const double drives[] = {0.0, 0.1, 0.252, 0.5, 0.8, 1.0};
    std::vector<double> ramp(801);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = -2.0 + 4.0 * double(i) / 800.0 + 1e-7; // off the exact curve corners
    for (int type = 1; type <= 18; ++type) {
        for (double d : drives) {
            std::vector<double> x = ramp;
            TDSPXDistortion::Shape(std::uint8_t(type), x.data(), int(x.size()), d);
            for (std::size_t i = 0; i < x.size(); ++i)
                ASSERT_NEAR(x[i], reference(type, ramp[i], d), 1e-9 * (1.0 + std::fabs(x[i])))
                    << "type " << type << ", d " << d << ", v " << ramp[i];
        }
    }
}

// OldValves runs four samples at a time: every sample, at every place in blocks of awkward
// lengths (the short tail included), is the curve's scalar expression to the last bit: values
// on both sides of the knee, signed zeros, tiny values, infinities, and NaN turned to silence;
// the largest drive takes the knee to 0.
TEST(DistortionCurves, OldValvesMatchesItsScalarExpressionBitForBit) {
    const double inf = std::numeric_limits<double>::infinity();
    const double values[] = {0.0,  -0.0, 1e-300, -1e-300, 0.3, -0.3, 0.999, 1.0,
                             -1.0, 2.5,  -2.5,   inf,     -inf, std::nan("")};
    const std::size_t count = std::size(values);
    for (double d : {0.0, 0.1, 0.252, 0.5, 1.0, 40.0}) {
        const double a = std::exp2(-8.0 * d * d);
        for (int n = 1; n <= 15; ++n) {
            for (std::size_t offset = 0; offset < count; ++offset) {
                const std::size_t length = std::size_t(n);
                std::vector<double> x(length), expected(length);
                for (std::size_t i = 0; i < x.size(); ++i) {
                    const double v = values[(i + offset) % count];
                    x[i] = v;
                    const double y =
                        std::fabs(v) > a ? std::copysign(1.0, v) : (a > 0.0 ? v / a : 0.0);
                    expected[i] = std::isnan(y) ? 0.0 : y;
                }
                TDSPXDistortion::Shape(1, x.data(), n, d);
                for (std::size_t i = 0; i < x.size(); ++i)
                    ASSERT_EQ(std::bit_cast<std::uint64_t>(x[i]),
                              std::bit_cast<std::uint64_t>(expected[i]))
                        << "d " << d << ", n " << n << ", sample " << i << ": " << x[i];
            }
        }
    }
}

TEST(DistortionCurves, HugeDrivesStayDefined) {
    for (int type = 0; type < 256; ++type) {
        for (double d : {0.0, 1.0, 40.0, 1000.0}) {
            double x[5] = {0.0, 1e-300, -0.5, 3.0, -1e6};
            TDSPXDistortion::Shape(std::uint8_t(type), x, 5, d);
            for (double v : x)
                ASSERT_FALSE(std::isnan(v)) << "type " << type << ", d " << d;
        }
    }
}

TEST(DistortionCurves, NamesOfTheNamedCurves) {
    EXPECT_EQ(TDSPXDistortion::CurveName(1), "OldValves");
    EXPECT_EQ(TDSPXDistortion::CurveName(15), "SynDist3");
    EXPECT_EQ(TDSPXDistortion::CurveName(16), "");
    EXPECT_EQ(TDSPXDistortion::CurveName(99), "");
}

TEST(Distortion, SettersClampAndStore) {
    TDSPXDistortion unit;
    unit.SetTypeL(0);
    unit.SetTypeR(0);
    unit.SetDriveL(1.5);
    unit.SetDriveR(-1.0);
    unit.SetSurround(2.0);
    unit.SetAutoTrack(NAN);
    unit.SetClipLevel(NAN);
    EXPECT_EQ(unit.TypeL, 1);
    EXPECT_EQ(unit.TypeR, 1);
    EXPECT_EQ(unit.DriveL, 1.0);
    EXPECT_EQ(unit.DriveR, 0.0);
    EXPECT_EQ(unit.Surround, 1.0);
    EXPECT_EQ(unit.AutoTrack, 0.0);
    EXPECT_EQ(unit.ClipLevel, 0.5);
}

// Curve 12 ("Rock") at drive 0 passes every non-zero sample unchanged, so the unit's own gain
// stages and clippers show through it.
class DistortionUnitTest : public testing::Test {
protected:
    void SetUp() override {
        unit.SetRateInfo(&info);
        test::setWetOnly(unit);
        unit.SetSurround(0.0);
        unit.SetTypeL(12);
        unit.SetTypeR(12);
    }
    // Runs one block of a constant left input; returns the left output of its first sample.
    double runConstant(double value) {
        std::vector<double> left(44, value), right(44, 0.25);
        unit.ProcessStereo(left.data(), right.data());
        return left[0];
    }

    TDSPRateInfo info = MakeRateInfo(44100, 44);
    TDSPXDistortion unit;
};

TEST_F(DistortionUnitTest, DriveGainIsOneAtDrive32Over127) {
    // Curve 13 at |v| <= 1 - d is d^2 v: the output shows the drive gain times d^2.
    unit.SetTypeL(13);
    unit.SetDriveL(32.0 / 127.0);
    const double d2 = std::pow(32.0 / 127.0, 2);
    EXPECT_NEAR(runConstant(0.1), 0.1 * d2, 1e-12);
    unit.SetFlip(true);
    EXPECT_NEAR(runConstant(0.1), -0.1 * d2, 1e-12);
    unit.SetFlip(false);
    unit.SetInputAmount(0.5);
    EXPECT_NEAR(runConstant(0.1), 0.05 * d2, 1e-12);
}

TEST_F(DistortionUnitTest, ClipModesBeforeAndAfterTheShaper) {
    struct Case {
        std::uint8_t mode;
        double sample, expected;
    };
    // Curve 9 ("Rain") at drive 0 doubles everything up to 1; threshold 10, level 0.5.
    const Case cases[] = {
        {0, -20.0, -40.0}, {1, -20.0, 1.0}, {1, 20.0, 1.0},  {1, 5.0, 1.0},
        {3, -20.0, -1.0},  {3, 20.0, 1.0},  {2, -20.0, 0.5}, {2, 4.0, 1.0},
        {4, -20.0, -0.5},  {4, -4.0, -8.0}, {4, 20.0, 1.0},
    };
    const double g = std::pow(5.0, -32.0 / 127.0); // drive gain at drive 0
    for (const Case& c : cases) {
        unit.SetTypeL(9);
        unit.SetDriveL(0.0);
        unit.SetClipThreshold(10.0);
        unit.SetClipLevel(0.5);
        unit.SetClipMode(c.mode);
        EXPECT_NEAR(runConstant(c.sample / g), c.expected, 1e-9)
            << "mode " << int(c.mode) << ", sample " << c.sample;
    }
}

TEST_F(DistortionUnitTest, SurroundSwapsTheChannels) {
    unit.SetDriveL(32.0 / 127.0);
    unit.SetDriveR(32.0 / 127.0);
    unit.SetTypeL(13);
    unit.SetTypeR(13);
    unit.SetSurround(1.0);
    std::vector<double> left(44, 0.1), right(44, 0.0);
    unit.ProcessStereo(left.data(), right.data());
    const double d2 = std::pow(32.0 / 127.0, 2);
    EXPECT_NEAR(right[10], 0.1 * d2, 1e-12);
    EXPECT_NEAR(left[10], 0.0, 1e-12);
    unit.SetSurround(0.5);
    std::vector<double> l2(44, 0.1), r2(44, 0.0);
    unit.ProcessStereo(l2.data(), r2.data());
    EXPECT_NEAR(l2[10], 0.05 * d2, 1e-12);
    EXPECT_NEAR(r2[10], 0.05 * d2, 1e-12);
}

// A steady input of mean absolute level 0.5: the tracked level runs 0.25, 0.375, 0.4375 ... and
// the scale factor 4, 2.67, 2.29 ... towards 2.
TEST_F(DistortionUnitTest, AutoTrackFollowsTheInputLevel) {
    unit.SetAutoTrack(1.0);
    unit.SetAutoTrackType(TDSPXDistortion::TrackSignal);
    unit.SetDriveL(0.0);
    const double g = std::pow(5.0, -32.0 / 127.0);
    double level = 0.0;
    for (int block = 0; block < 6; ++block) {
        level = (0.5 + level) * 0.5;
        EXPECT_NEAR(runConstant(0.5), 0.5 * g / level, 1e-9) << "block " << block;
        EXPECT_NEAR(unit.LevelL, level, 1e-12);
    }
    // Undoing the scale after the shaper gives back the plain drive gain.
    unit.SetAutoTrackType(TDSPXDistortion::TrackSignalUndo);
    EXPECT_NEAR(runConstant(0.5), 0.5 * g, 1e-9);
    // Rate change forgets the level.
    unit.SetRateInfo(&info);
    EXPECT_EQ(unit.LevelL, 0.0);
}

TEST_F(DistortionUnitTest, AutoTrackOnTheDriveScalesTheCurveDrive) {
    unit.SetTypeL(13); // d^2 v for small v
    unit.SetDriveL(0.1);
    unit.SetAutoTrack(0.5);
    unit.SetAutoTrackType(TDSPXDistortion::TrackDrive);
    const double g = std::pow(5.0, (12.7 - 32.0) / 127.0);
    const double level = 0.04 * 0.5; // first block: (0.04 + 0) / 2
    const double t = 0.5 + 0.5 / level;
    const double d = 0.1 * t; // 2.55: curve 13 takes its 4 d v^2 branch
    const double x = 0.04 * g;
    EXPECT_NEAR(runConstant(0.04), 4.0 * d * x * x, 1e-9);
}

// Filters run before or after the shaper; the unit's result equals the composition done by
// hand with a filter of the same type.
TEST_F(DistortionUnitTest, FiltersBeforeOrAfterTheShaper) {
    for (bool pre : {true, false}) {
        TDSPXDistortion fresh;
        fresh.SetRateInfo(&info);
        test::setWetOnly(fresh);
        fresh.SetSurround(0.0);
        fresh.SetTypeL(9);
        fresh.SetDriveL(32.0 / 127.0);
        fresh.FilterL1.SetType(20); // "XX LP"
        fresh.FilterL1.Filter()->SetCutoff(3000.0);
        fresh.SetFilterL1On(true);
        fresh.SetPreFilter(pre);

        TDSPMultiFilter filter;
        filter.SetRateInfo(&info);
        filter.SetType(20);
        filter.Filter()->SetCutoff(3000.0);

        test::StereoSignal signal = test::makeInput(test::InputKind::Noise, 440, 9);
        std::vector<double> expected(signal.left);
        for (std::size_t start = 0; start < expected.size(); start += 44) {
            double* x = expected.data() + start;
            for (int i = 0; i < 44; ++i)
                x[i] += DenormalNoise[i]; // gain 1 at this drive
            if (pre)
                filter.ProcessBlock(x);
            TDSPXDistortion::Shape(9, x, 44, 32.0 / 127.0);
            if (!pre)
                filter.ProcessBlock(x);
        }
        test::runBlocks(fresh, signal);
        for (std::size_t i = 0; i < expected.size(); ++i)
            ASSERT_NEAR(signal.left[i], expected[i], 1e-12) << (pre ? "pre " : "post ") << i;
    }
}

// Drive and surround swept by a 4 Hz sine under a tone, set once per block as the modulation
// matrix does: while the rack plays the pre gain, the curve's drive and the surround move across
// the block instead of stepping at its start, so the stepping's sidebands stay far below the
// tone (stepped: -63 dBc, gliding about -105 dBc). Curve 13 below its knee is d^2 v: a gain that
// follows the drive.
TEST(Distortion, ModulatedDriveGlidesAcrossTheBlock) {
    TDSPRateInfo info = MakeRateInfo(44100, 44);
    TDSPXDistortion unit;
    unit.SetRateInfo(&info);
    test::setWetOnly(unit);
    unit.SetTypeL(13);
    unit.SetTypeR(13);
    test::StereoSignal s(44 * 1000);
    for (std::size_t n = 0; n < s.size(); ++n)
        s.left[n] = s.right[n] = 0.1 * std::sin(test::kTwoPi * 440.0 * double(n) / 44100.0);
    for (std::size_t b = 0; b < 1000; ++b) {
        const double sweep = std::sin(test::kTwoPi * 4.0 * double(b) / 1000.0);
        unit.SetDriveL(0.4 + 0.1 * sweep);
        unit.SetDriveR(0.4 - 0.1 * sweep);
        unit.SetSurround(0.3 + 0.2 * sweep);
        unit.ProcessStereo(s.left.data() + 44 * b, s.right.data() + 44 * b);
        unit.RackPlaying = true;
    }
    const double left = test::steppingSidebands(s.left, 4410, 32768, 440.0, 44100.0, 44);
    const double right = test::steppingSidebands(s.right, 4410, 32768, 440.0, 44100.0, 44);
    RecordProperty("stepping_sidebands_dBc", std::to_string(std::max(left, right)));
    EXPECT_LT(left, -70.0);
    EXPECT_LT(right, -70.0);
}

TEST(Distortion, RandomSettingsKeepTheOutputFinite) {
    test::sweepRandomSettings<TDSPXDistortion>(
        31, 8, [](TDSPXDistortion& unit, test::RandomSettings& random) {
            unit.SetTypeL(std::uint8_t(random.integer(0, 20)));
            unit.SetTypeR(std::uint8_t(random.integer(0, 20)));
            unit.SetDriveL(random.between(0.0, 1.0));
            unit.SetDriveR(random.between(0.0, 1.0));
            unit.SetAutoTrack(random.between(0.0, 1.0));
            unit.SetAutoTrackType(std::uint8_t(random.integer(0, 4)));
            unit.SetClipMode(std::uint8_t(random.integer(0, 5)));
            unit.SetClipThreshold(random.between(0.0, 20.0));
            unit.SetClipLevel(random.between(-2.0, 2.0));
            unit.SetSurround(random.between(0.0, 1.0));
            unit.SetFlip(random.flag());
            unit.SetPreFilter(random.flag());
            unit.SetFilterL1On(random.flag());
            unit.SetFilterL2On(random.flag());
            unit.SetFilterR1On(random.flag());
            unit.SetFilterR2On(random.flag());
            for (TDSPMultiFilter* f :
                 {&unit.FilterL1, &unit.FilterL2, &unit.FilterR1, &unit.FilterR2}) {
                f->SetType(random.integer(0, 50));
                f->Filter()->SetCutoff(random.between(10.0, 16384.0));
                f->Filter()->SetResonance(random.between(0.001, 0.999));
            }
        });
}

} // namespace
} // namespace brindle
