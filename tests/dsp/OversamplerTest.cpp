#include "dsp/Oversampler.h"
#include "dsp/DCBlocker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

namespace brindle {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kRate = 44100.0;
constexpr int kBlock = 44;

double dB(double ratio) {
    return 20.0 * std::log10(ratio);
}

// Amplitude of frequency f (Hz at rate) in x[from .. x.size()).
double amplitudeAt(const std::vector<double>& x, std::size_t from, double f, double rate) {
    double s = 0.0, c = 0.0;
    for (std::size_t i = from; i < x.size(); ++i) {
        s += x[i] * std::sin(2.0 * kPi * f * double(i) / rate);
        c += x[i] * std::cos(2.0 * kPi * f * double(i) / rate);
    }
    return 2.0 * std::hypot(s, c) / double(x.size() - from);
}

// The magnitude of a 12th-order Chebyshev type I low pass with 0.1 dB ripple and its edge at
// 0.45 of the base rate, after the bilinear transform at the fast rate:
// |H|^2 = 1 / (1 + eps^2 T12(w)^2), w = tan(pi f / fast) / tan(pi 0.45 base / fast), scaled by
// sqrt(1 + eps^2) because the sections are normalised to unit gain at DC (T12(0)^2 = 1).
double chebyshevGain(double f, double fastRate) {
    const double eps2 = std::pow(10.0, 0.01) - 1.0;
    const double w = std::tan(kPi * f / fastRate) / std::tan(kPi * 0.45 * kRate / fastRate);
    const double t = w <= 1.0 ? std::cos(12.0 * std::acos(w)) : std::cosh(12.0 * std::acosh(w));
    return std::sqrt((1.0 + eps2) / (1.0 + eps2 * t * t));
}

// Up then Down with nothing in between: the cascade of both low passes at the fast rate. A
// sine's gain through it must be the square of the analytic response.
TEST(Oversampler, UpAndDownPassTheBandAsTheDesignSays) {
    for (int factor : {2, 4}) {
        for (double f : {100.0, 1000.0, 9000.0, 15000.0, 19000.0}) {
            TOversampler over;
            over.Prepare(kBlock);
            over.SetFactor(factor);
            std::vector<double> x(44100);
            for (std::size_t i = 0; i < x.size(); ++i)
                x[i] = std::sin(2.0 * kPi * f * double(i) / kRate);
            for (std::size_t start = 0; start + kBlock <= x.size(); start += kBlock) {
                over.Up(x.data() + start, kBlock);
                over.Down(x.data() + start, kBlock);
            }
            const double g = chebyshevGain(f, kRate * factor);
            EXPECT_NEAR(dB(amplitudeAt(x, 4410, f, kRate)), dB(g * g), 0.01)
                << factor << "x, " << f << " Hz";
        }
    }
}

// The fast block holds the base band and, from zero-stuffing, its images at k base -+ f; the
// image nearest the band must be down by what the analytic response says, and well out of it.
TEST(Oversampler, UpRemovesTheImages) {
    for (int factor : {2, 4}) {
        TOversampler over;
        over.Prepare(kBlock);
        over.SetFactor(factor);
        const double fast = kRate * factor;
        std::vector<double> x(44100), y;
        for (std::size_t i = 0; i < x.size(); ++i)
            x[i] = std::sin(2.0 * kPi * 9000.0 * double(i) / kRate);
        for (std::size_t start = 0; start + kBlock <= x.size(); start += kBlock) {
            const double* up = over.Up(x.data() + start, kBlock);
            ASSERT_NE(up, nullptr);
            y.insert(y.end(), up, up + kBlock * factor);
        }
        EXPECT_NEAR(amplitudeAt(y, y.size() / 10, 9000.0, fast), chebyshevGain(9000.0, fast), 1e-3);
        // The nearest image, 35.1 kHz, is designed to -112 dB at 4x and -179 dB at 2x; the
        // measurement's own floor is near -95 dB.
        for (double image : {kRate - 9000.0, kRate + 9000.0})
            EXPECT_LT(dB(amplitudeAt(y, y.size() / 10, image, fast)), -90.0)
                << factor << "x, " << image << " Hz";
    }
}

TEST(Oversampler, FactorOneAndUnpreparedLeaveTheCallerAtTheBaseRate) {
    TOversampler over;
    std::vector<double> x(kBlock, 0.5);
    over.SetFactor(4);
    EXPECT_EQ(over.Up(x.data(), kBlock), nullptr); // no memory prepared
    over.Prepare(kBlock);
    EXPECT_NE(over.Up(x.data(), kBlock), nullptr);
    EXPECT_EQ(over.Up(x.data(), kBlock + 1), nullptr); // larger than prepared
    for (int factor : {1, 0, 3, 8, -2}) {
        over.SetFactor(factor);
        EXPECT_EQ(over.Factor(), 1) << factor;
        EXPECT_EQ(over.Up(x.data(), kBlock), nullptr);
    }
}

// A stage that answers infinity must not leave the filters undefined for the blocks after it.
TEST(Oversampler, RecoversFromAnInfiniteStage) {
    TOversampler over;
    over.Prepare(kBlock);
    over.SetFactor(4);
    std::vector<double> x(kBlock, 0.5);
    double* fast = over.Up(x.data(), kBlock);
    fast[3] = INFINITY;
    over.Down(x.data(), kBlock);
    for (int block = 0; block < 3; ++block) {
        std::vector<double> y(kBlock, 0.25);
        over.Up(y.data(), kBlock);
        over.Down(y.data(), kBlock);
        for (double v : y)
            ASSERT_TRUE(std::isfinite(v)) << "block " << block;
    }
}

// y[n] = x[n] - x[n-1] + R y[n-1] with R = exp(-2 pi 3 / rate): a constant decays as R^n, and a
// sine passes with the difference equation's gain, above 20 Hz within 0.1 dB.
TEST(DCBlocker, RemovesAConstantAndPassesTheAudioBand) {
    TDCBlocker blocker;
    blocker.SetRate(kRate);
    const double r = std::exp(-2.0 * kPi * 3.0 / kRate);
    EXPECT_DOUBLE_EQ(blocker.Pole(), r);
    std::vector<double> dc(44100, 0.8);
    blocker.Process(dc.data(), int(dc.size()));
    EXPECT_DOUBLE_EQ(dc[0], 0.8);
    EXPECT_NEAR(dc[1000], 0.8 * std::pow(r, 1000), 1e-12);
    EXPECT_LT(std::fabs(dc.back()), 1e-7);

    for (double f : {10.0, 20.0, 1000.0, 9000.0}) {
        blocker.Clear();
        std::vector<double> x(88200);
        for (std::size_t i = 0; i < x.size(); ++i)
            x[i] = std::sin(2.0 * kPi * f * double(i) / kRate);
        blocker.Process(x.data(), int(x.size()));
        // Exact response of the difference equation at w = 2 pi f / rate.
        const double w = 2.0 * kPi * f / kRate;
        const double gain = std::hypot(1.0 - std::cos(w), std::sin(w)) /
                            std::hypot(1.0 - r * std::cos(w), r * std::sin(w));
        EXPECT_NEAR(amplitudeAt(x, 44100, f, kRate), gain, 1e-4) << f << " Hz";
        if (f >= 20.0) {
            EXPECT_GT(dB(gain), -0.1) << f << " Hz";
        }
    }
}

} // namespace
} // namespace brindle
