// Frequency response of every filter type: the gain of a steady sine measured through the
// filter's block processing agrees with |H(e^jw)| computed from the member's own coefficients
// (second-order sections directly, the ladders, state-variable and simple filters through a
// linear model of their documented difference equations), and sits where the type says it
// should.

#include "FilterTestUtil.h"

#include "dsp/BiquadFilters.h"
#include "dsp/ButterworthFilters.h"
#include "dsp/LadderFilters.h"
#include "dsp/MultiFilter.h"
#include "dsp/PoleFilters.h"
#include "dsp/RBJFilters.h"
#include "dsp/ResonatorFilters.h"
#include "dsp/SimpleFilters.h"
#include "dsp/StateVariableFilters.h"

#include <gtest/gtest.h>

#include <optional>

namespace brindle::test {
namespace {

using States = std::vector<Complex>;

// ---- Linear models written from the documented difference equations ---------------------------

LinearModel Ladder4Model(const TLadder4Kernel::TCoefs& c) {
    // u = (x - fb y4) g; four stages out = in + 0.3 in_prev + k out_prev. State: in[4], out[4].
    return {8, [c](States& s, Complex x) {
                Complex in = (x - c.fb * s[7]) * c.g;
                for (int i = 0; i < 4; ++i) {
                    const Complex out = in + 0.3 * s[std::size_t(i)] + c.k * s[std::size_t(4 + i)];
                    s[std::size_t(i)] = in;
                    s[std::size_t(4 + i)] = out;
                    in = out;
                }
                return in;
            }};
}

LinearModel LadderScaledModel(const TLadderScaledKernel::TCoefs& c) {
    // u = x - r y4; y1 = p u + p u_prev - k y1; yi = p y(i-1) + p y(i-1)_prev - k yi.
    // State: u_prev, y1..y4.
    return {5, [c](States& s, Complex x) {
                const Complex u = x - c.r * s[4];
                const Complex y1 = c.p * u + c.p * s[0] - c.k * s[1];
                const Complex y2 = c.p * y1 + c.p * s[1] - c.k * s[2];
                const Complex y3 = c.p * y2 + c.p * s[2] - c.k * s[3];
                const Complex y4 = c.p * y3 + c.p * s[3] - c.k * s[4];
                s = {u, y1, y2, y3, y4};
                return y4;
            }};
}

// The clipped ladder without its cubic term (inactive at small levels). State: b0..b4.
LinearModel ClippedLadderModel(const TClippedLadderCoefs& c, TLadderOutput output) {
    return {5, [c, output](States& s, Complex x) {
                const double gain = output == TLadderOutput::LowPass ? 0.01 : 0.001;
                const Complex u = x * gain - c.r * s[4];
                const Complex b1 = (u + s[0]) * c.p - s[1] * c.f;
                const Complex b2 = (b1 + s[1]) * c.p - s[2] * c.f;
                const Complex b3 = (b2 + s[2]) * c.p - s[3] * c.f;
                const Complex b4 = (b3 + s[3]) * c.p - s[4] * c.f;
                s = {u, b1, b2, b3, b4};
                if (output == TLadderOutput::LowPass)
                    return b4 * 100.0;
                if (output == TLadderOutput::HighPass)
                    return (u - b4) * 1000.0;
                return (b3 - b4) * 3000.0;
            }};
}

LinearModel TwoPoleResonantModel(const TTwoPoleResonantKernel::TCoefs& c) {
    return {2, [c](States& s, Complex x) {
                s[0] = s[0] + c.f * (x - s[0] + c.fb * (s[0] - s[1]));
                s[1] = s[1] + c.f * (s[0] - s[1]);
                return s[1];
            }};
}

// Both passes on the same input v = inGain x, the cubic band term dropped. State: low, band.
LinearModel SVFModel(const TSVFCoefs& c, TSVFOutput output) {
    return {2, [c, output](States& s, Complex x) {
                const Complex v = c.inGain * x;
                Complex y;
                for (int pass = 0; pass < 2; ++pass) {
                    const Complex high = v - s[0] - c.damp * s[1];
                    s[1] = s[1] + c.freq * high;
                    s[0] = s[0] + c.freq * s[1];
                    switch (output) {
                    case TSVFOutput::Low:
                        y = s[0];
                        break;
                    case TSVFOutput::High:
                        y = high;
                        break;
                    case TSVFOutput::Band:
                        y = s[1];
                        break;
                    case TSVFOutput::Notch:
                        y = high + s[0];
                        break;
                    case TSVFOutput::Peak:
                        y = s[0] - high;
                        break;
                    }
                }
                return y;
            }};
}

LinearModel PinkModel(double d) {
    return {3, [d](States& s, Complex x) {
                s[0] = 0.99765 * s[0] + 0.099046 * d * x;
                s[1] = 0.963 * s[1] + 0.2965164 * x;
                s[2] = 0.57 * s[2] + 1.0526913 * d * x;
                return s[0] + s[1] + s[2] + 0.1848 * x;
            }};
}

LinearModel TwoPoleModel(const TTwoPoleKernel::TCoefs& c) {
    return {2, [c](States& s, Complex x) {
                const Complex d = s[0] + c.a * (x - (c.k * s[0] + s[1]));
                const Complex y = s[1] + c.a * d;
                s = {d, y};
                return y;
            }};
}

LinearModel OneOverFModel(const TOneOverFKernel::TCoefs& c) {
    return {2, [c](States& s, Complex x) {
                s[0] = s[0] + (x - s[0]) * c.a1;
                const Complex v = s[0] * (1.0 - c.m) + x * c.m;
                s[1] = s[1] + (v - s[1]) * c.a2;
                return 23.0 * s[1];
            }};
}

// Half steps with settled coefficient averages (am = a, bm = b). State: A[4], B[4], x_prev, fb.
LinearModel MoogModel(const TMoogKernel::TCoefs& c) {
    return {10, [c](States& s, Complex x) {
                Complex K[4];
                Complex in = (x + s[8]) / 2.0 - s[9];
                for (int i = 0; i < 4; ++i) {
                    const Complex v = c.a * in;
                    const Complex u = v + s[std::size_t(i)];
                    K[i] = 0.3 * v - c.b * u;
                    in = u;
                }
                in = x - c.res * in;
                for (int i = 0; i < 4; ++i) {
                    s[std::size_t(i)] = s[std::size_t(4 + i)];
                    const Complex v = c.a * in;
                    const Complex J = v + K[i];
                    s[std::size_t(4 + i)] = 0.3 * v - c.b * J;
                    in = J;
                }
                s[9] = c.res * in;
                s[8] = x;
                return in;
            }};
}

// tanh linearised at 0 (slope ln 2.71828). State: d_old, u_prev, y1..y4.
LinearModel Model303(const T303Kernel::TCoefs& c) {
    static constexpr double slope = 0.999999327347282;
    return {6, [c](States& s, Complex x) {
                const Complex dNew = c.drive * s[5];
                const Complex u = x - c.r * slope * s[0];
                const Complex y1 = c.p * (u + s[1]) - c.k * s[2];
                const Complex y2 = c.p * (y1 + s[2]) - c.k * s[3];
                const Complex y3 = c.p * (y2 + s[3]) - c.k * s[4];
                const Complex y4 = c.p * (y3 + s[4]) - c.k * s[5];
                s = {dNew, u, y1, y2, y3, y4};
                return slope * y4;
            }};
}

template <class T> const T* as(const TDSPFilter& f) {
    return dynamic_cast<const T*>(&f);
}

// |H(e^jw)| of a member from its own coefficients.
std::optional<Complex> Response(const TDSPFilter& f, double w) {
    using Biquad = TKernelFilter<TBiquadKernel>;
    using Bilinear = TKernelFilter<TBilinearKernel>;
    if (auto* p = as<Biquad>(f))
        return Section(p->Coefs.b0, p->Coefs.b1, p->Coefs.b2, p->Coefs.a1, p->Coefs.a2, w);
    if (auto* p = as<Bilinear>(f))
        return Section(p->Coefs.b0, p->Coefs.b1, p->Coefs.b2, p->Coefs.a1, p->Coefs.a2, w);
    if (auto* p = as<TKernelFilter<TScreamKernel>>(f)) {
        const auto& k = p->Coefs.Section;
        return Section(k.b0, k.b1, k.b2, k.a1, k.a2, w);
    }
    if (auto* p = as<TKernelFilter<TNotchKernel>>(f)) // (x + x2) g + k1 x1 - k2 v1 - k3 v2
        return Section(p->Coefs.g, p->Coefs.k1, p->Coefs.g, p->Coefs.k2, p->Coefs.k3, w);
    if (auto* p = as<TKernelFilter<TFirstOrderKernel>>(f))
        return Section(p->Coefs.b0, p->Coefs.b1, 0.0, p->Coefs.a1, 0.0, w);
    if (auto* p = as<TSimpleLP>(f)) // y = s + (x - s) a
        return Section(p->Coefs.a, 0.0, 0.0, -(1.0 - p->Coefs.a), 0.0, w);
    if (auto* p = as<TSimpleHP>(f)) // y = x - s, s += y a: (1 - z^-1) / (1 - (1 - a) z^-1)
        return Section(1.0, -1.0, 0.0, -(1.0 - p->Coefs.a), 0.0, w);
    if (as<TDummyFilter>(f))
        return Complex(1.0);
    // One if per kind: each pointer lives only in its own branch.
    const std::optional<LinearModel> model = [&]() -> std::optional<LinearModel> {
        if (auto* p = as<T24DBResonantLPFilter1>(f))
            return Ladder4Model(p->Coefs);
        if (auto* p = as<T24DBResonantFilter3>(f))
            return LadderScaledModel(p->Coefs);
        if (auto* p = as<T24DBResonantFilter2LP>(f))
            return ClippedLadderModel(p->Coefs, TLadderOutput::LowPass);
        if (auto* p = as<T24DBResonantFilter2HP>(f))
            return ClippedLadderModel(p->Coefs, TLadderOutput::HighPass);
        if (auto* p = as<T24DBResonantFilter2BP>(f))
            return ClippedLadderModel(p->Coefs, TLadderOutput::BandPass);
        if (auto* p = as<TXResonantFilter1>(f))
            return TwoPoleResonantModel(p->Coefs);
        if (auto* p = as<TStateVariableFilter1LP>(f))
            return SVFModel(p->Coefs, TSVFOutput::Low);
        if (auto* p = as<TStateVariableFilter1HP>(f))
            return SVFModel(p->Coefs, TSVFOutput::High);
        if (auto* p = as<TStateVariableFilter1BP>(f))
            return SVFModel(p->Coefs, TSVFOutput::Band);
        if (auto* p = as<TStateVariableFilter1NOTCH>(f))
            return SVFModel(p->Coefs, TSVFOutput::Notch);
        if (auto* p = as<TStateVariableFilter1PEAKING>(f))
            return SVFModel(p->Coefs, TSVFOutput::Peak);
        if (auto* p = as<TPinkNoiseFilter>(f))
            return PinkModel(p->Coefs.d);
        if (auto* p = as<TSimpleLP2Pole>(f))
            return TwoPoleModel(p->Coefs);
        if (auto* p = as<TSimple1F2Pole>(f))
            return OneOverFModel(p->Coefs);
        if (auto* p = as<TMoogFilter>(f))
            return MoogModel(p->Coefs);
        if (auto* p = as<T303Filter>(f))
            return Model303(p->Coefs);
        return std::nullopt;
    }();
    if (!model)
        return std::nullopt;
    return ModelResponse(*model, w);
}

// ---- Cases ------------------------------------------------------------------------------------

// Where the type says its gain should be: at Hz, between Min and Max (linear gain).
struct Placement {
    double Hz, Min, Max;
};

struct ResponseCase {
    int Type;
    double Cutoff, Resonance, Bandwidth;
    double Amplitude; // small for members with a nonlinear stage, so they stay linear
    std::vector<Placement> Placements;
    double SettleSeconds = 0.4;
    int Rate = 44100;
};

constexpr double kPass = 0.9; // at least -0.9 dB
// A cutoff on the 0..22050 scale that puts a cookbook member at 1000 Hz at 44100 Hz.
constexpr double kRBJ1k = 1000.0 / (0.245 * 44100.0) * 22050.0;
// The cookbook low and high pass have Q = 32 ResonanceInt: this resonance gives Q = 0.7071.
constexpr double kQ707 = (0.70710678 / 32.0 - 0.001) / 0.998;

const std::vector<ResponseCase> kCases = {
    {0, 1000, 0.001, 0.5, 1, {{100, 0.98, 1.01}, {1000, 0.6, 0.85}, {15000, 0, 0.01}}},
    {1, 1000, 0.001, 0.5, 1, {{100, 0, 0.02}, {1000, 0.6, 0.85}, {15000, 0.98, 1.01}}},
    {2, 1000, 0.5, 0.5, 1, {{100, 0.99, 1.01}, {1000, 0.70, 0.715}, {15000, 0, 0.01}}},
    {3, 1000, 0.5, 0.5, 1, {{100, 0, 0.02}, {1000, 0.70, 0.715}, {15000, 0.99, 1.01}}},
    // Band width = raw Bandwidth * Nyquist: 0.05 -> 1102 Hz.
    {4, 1000, 0.5, 0.05, 1, {{100, 0, 0.2}, {1000, 0.95, 1.01}, {15000, 0, 0.1}}},
    {5, 1000, 0.5, 0.05, 1, {{100, kPass, 1.01}, {1000, 0, 0.01}, {15000, kPass, 1.01}}},
    // Pole p = Cutoff / 22050: 20000 -> p = 0.907, a smoother with its corner near 670 Hz.
    {6, 20000, 0.5, 0.5, 1, {{100, kPass, 1.0}, {15000, 0, 0.06}}},
    {7, 1000, 0.001, 0.5, 1, {{100, kPass, 1.01}, {15000, 0, 0.001}}},
    {8, 4200, 0.001, 0.5, 1, {{100, kPass, 1.01}, {15000, 0, 0.001}}},
    {9, 1000, 0.001, 0.5, 1, {{100, kPass, 1.01}, {15000, 0, 0.001}}},
    {10, 1000, 0.001, 0.5, 1, {{20, 0, 0.1}, {15000, kPass, 1.01}}},
    {11, 1000, 0.5, 0.5, 1, {{20, 0, 0.3}, {15000, 0, 0.3}}},
    {12, 1000, 0.001, 0.5, 1, {{100, kPass, 1.01}, {15000, 0, 0.01}}},
    // The state-variable members scale their input by inGain (0.385 for MINI LP at resonance 0).
    {13, 1000, 0.001, 0.5, 0.1, {{100, 0.37, 0.40}, {15000, 0, 0.01}}},
    {14, 1000, 0.001, 0.5, 0.1, {{100, 0, 0.02}, {15000, 0.3, 0.8}}},
    {15, 1000, 0.5, 0.5, 0.1, {{100, 0, 0.15}, {15000, 0, 0.1}}},
    {16, 1000, 0.5, 0.5, 0.1, {{1000, 0, 0.1}, {100, 0.3, 0.8}, {15000, 0.3, 0.8}}},
    {17, 5000, 0.5, 0.5, 0.1, {}},
    {18, 1000, 0.99, 0.5, 1, {{100, kPass, 1.1}, {1000, 0, 0.02}, {15000, kPass, 1.1}}},
    // Resonator bandwidth 1 + 22049 * 0.005 = 111 Hz.
    {19, 1000, 0.5, 0.005, 1, {{100, 0, 0.2}, {1000, 0.9, 1.1}, {15000, 0, 0.1}}},
    {20, kRBJ1k, kQ707, 0.5, 1, {{100, 0.99, 1.01}, {1000, 0.70, 0.715}, {15000, 0, 0.01}}},
    {21, kRBJ1k, kQ707, 0.5, 1, {{100, 0, 0.02}, {1000, 0.70, 0.715}, {15000, 0.99, 1.01}}},
    // Constant skirt gain: the peak gain is ResonanceInt (0.5).
    {22, kRBJ1k, 0.5, 0.5, 1, {{100, 0, 0.1}, {1000, 0.49, 0.51}, {15000, 0, 0.1}}},
    {23, kRBJ1k, 0.5, 0.5, 1, {{100, 0, 0.2}, {1000, 0.99, 1.01}, {15000, 0, 0.2}}},
    {24, kRBJ1k, 0.5, 0.05, 1, {{100, kPass, 1.01}, {1000, 0, 0.01}, {15000, kPass, 1.01}}},
    {25, kRBJ1k, 0.5, 0.5, 1, {{100, 0.99, 1.01}, {1000, 0.99, 1.01}, {15000, 0.99, 1.01}}},
    // Peak gain A^2 with A = 10^(1.9675 ResonanceInt): 15.1 at resonance 0.3.
    {26, kRBJ1k, 0.3, 0.5, 1, {{100, 0.99, 1.1}, {1000, 14.5, 15.5}, {15000, 0.99, 1.1}}},
    // Shelves of G = 16 ResonanceInt = 8 dB (gain 2.51).
    {27, kRBJ1k, 0.5, 0.5, 1, {{30, 2.45, 2.55}, {15000, 0.99, 1.02}}},
    {28, kRBJ1k, 0.5, 0.5, 1, {{30, 0.99, 1.02}, {15000, 2.4, 2.55}}},
    {29, 4000, 0.99, 0.5, 1, {{100, 0, 0.2}, {4000, 0.9, 1.1}, {15000, 0, 0.2}}},
    // Below r = 1 the Scream section is an all-pass.
    {30, 1000, 0.2, 0.5, 1, {{100, 0.99, 1.01}, {1000, 0.99, 1.01}, {15000, 0.99, 1.01}}},
    {31, 1000, 0.5, 0.5, 1, {{100, 0, 1}, {15000, 0, 1}}},
    {32, 1000, 0.5, 0.5, 1, {{100, 0, 1}, {15000, 0, 1}}},
    {33, 1000, 0.1, 0.5, 1, {{100, kPass, 1.1}, {15000, 0, 0.01}}},
    // Formant 270 + 130 d / 120 with d = Cutoff / 22050 * 0.2 R: 250 -> 378 Hz.
    {34, 250, 0.01, 0.5, 1, {{100, 0, 0.5}, {3000, 0, 0.5}}},
    {35, 250, 0.01, 0.5, 1, {{100, 0, 0.5}, {3000, 0, 0.5}}},
    {36, 22050, 0.5, 0.5, 1, {}, 1.5},
    {37, 11025, 0.5, 0.5, 1, {}, 1.5},
    {38, 1000, 0.5, 0.5, 1, {{100, 1, 1}, {15000, 1, 1}}},
    // Simple sections: C16 * R / 8, 1000 -> 336 Hz.
    {39, 1000, 0.5, 0.5, 1, {{30, kPass, 1.0}, {15000, 0, 0.05}}},
    {40, 1000, 0.5, 0.5, 1, {{10, 0, 0.05}, {15000, 0.98, 1.03}}},
    // DC blocker with pole 0.8.
    {41, 0.001, 0.5, 0.5, 1, {{20, 0, 0.02}, {15000, kPass, 1.2}}},
    {42, 8000, 0.5, 0.5, 1, {{100, 0.99, 1.01}, {1000, 0.99, 1.01}, {15000, 0.99, 1.01}}},
    {43, 1000, 0.5, 0.5, 1, {}, 2.0},
    // Ladders with feedback: resonance lowers the pass band (1 / (1 + loop gain)), so these
    // placements are at resonance 0.
    {44, 1000, 0.001, 0.5, 1, {{50, kPass, 1.01}, {15000, 0, 0.01}}},
    {45, 1000, 0.001, 0.5, 0.001, {{50, kPass, 1.01}, {15000, 0, 0.01}}},
    // The two-pole low pass takes its cutoff in Hz: k = 2 (1 - 0.3) = 1.4.
    {46, 1000, 0.3, 0.5, 1, {{100, 0.98, 1.01}, {1000, 0.6, 0.8}, {15000, 0, 0.01}}},
    // Low-range variants: each puts its corner near 1 kHz with these cutoffs.
    {47, 16000, 0.001, 0.5, 1, {{100, 0.98, 1.01}, {15000, 0, 0.01}}},
    {48, 16000, kQ707, 0.5, 1, {{100, 0.98, 1.02}, {15000, 0, 0.01}}},
    {49, 7000, 0.001, 0.5, 0.001, {{50, kPass, 1.01}, {15000, 0, 0.01}}},
    {50, 22050, 0.001, 0.5, 1, {{100, 0.98, 1.01}, {15000, 0, 0.01}}},
    // Rate scaling: at 96000 Hz a cutoff of 1000 lands at 2176.9 Hz.
    {2, 1000, 0.5, 0.5, 1, {{2176.9, 0.70, 0.715}}, 0.4, 96000},
    {20, kRBJ1k, kQ707, 0.5, 1, {{100, 0.99, 1.01}, {1088.4, 0.70, 0.715}}, 0.4, 48000},
};

const double kProbeHz[] = {30, 100, 300, 1000, 3000, 8000, 15000};

class FilterResponse : public ::testing::TestWithParam<ResponseCase> {};

TEST_P(FilterResponse, SineGainMatchesTransferFunctionAndType) {
    const ResponseCase& c = GetParam();
    TDSPRateInfo info = MakeRateInfo(c.Rate, c.Rate / 1000);
    std::unique_ptr<TDSPFilter> filter = TDSPMultiFilter::CreateFilter(c.Type);
    filter->SetRateInfo(&info);
    filter->SetCutoff(c.Cutoff);
    filter->SetResonance(c.Resonance);
    filter->SetBandwidth(c.Bandwidth);
    SCOPED_TRACE(std::string(TDSPMultiFilter::TypeName(c.Type)));

    std::vector<double> probes(std::begin(kProbeHz), std::end(kProbeHz));
    for (const Placement& p : c.Placements)
        probes.push_back(p.Hz);
    for (double hz : probes) {
        const std::optional<Complex> H = Response(*filter, 2.0 * M_PI * hz / c.Rate);
        ASSERT_TRUE(H.has_value());
        const double expected = std::abs(*H);
        const double measured = MeasureSineGain(*filter, hz, c.Amplitude, c.SettleSeconds);
        EXPECT_NEAR(measured, expected, 1e-3 + 0.01 * expected) << "at " << hz << " Hz";
    }
    for (const Placement& p : c.Placements) {
        const double gain = std::abs(*Response(*filter, 2.0 * M_PI * p.Hz / c.Rate));
        EXPECT_GE(gain, p.Min - 1e-9) << "at " << p.Hz << " Hz";
        EXPECT_LE(gain, p.Max + 1e-9) << "at " << p.Hz << " Hz";
    }
}

INSTANTIATE_TEST_SUITE_P(AllTypes, FilterResponse, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ResponseCase>& test) {
                             return "Type" + std::to_string(test.param.Type) + "At" +
                                    std::to_string(test.param.Rate);
                         });

// Peaks sit at their design frequency: the gain there exceeds the gain an octave either side.
struct PeakCase {
    int Type;
    double Cutoff, Resonance, Bandwidth, PeakHz;
};

TEST(FilterResponse, PeakingTypesPeakAtTheirFrequency) {
    const PeakCase cases[] = {
        {15, 1000, 0.5, 0.5, 1000},   // MINI BP
        {19, 1000, 0.5, 0.005, 1000}, // RES
        {22, kRBJ1k, 0.5, 0.5, 1000}, // XX BPFS
        {29, 4000, 0.99, 0.5, 4000},  // Bandpass
        {31, 1000, 0.5, 0.5, 1000},   // 4PoleEQ1
        {32, 1000, 0.5, 0.5, 1000},   // 4PoleEQ2
        {34, 250, 0.5, 0.5, 378.33},  // Vocal1 formant
        {35, 250, 0.5, 0.5, 378.33},  // Vocal2 formant
    };
    TDSPRateInfo info = MakeRateInfo(44100, 44);
    for (const PeakCase& c : cases) {
        auto filter = TDSPMultiFilter::CreateFilter(c.Type);
        filter->SetRateInfo(&info);
        filter->SetCutoff(c.Cutoff);
        filter->SetResonance(c.Resonance);
        filter->SetBandwidth(c.Bandwidth);
        auto gain = [&](double hz) { return std::abs(*Response(*filter, 2 * M_PI * hz / 44100)); };
        const double peak = gain(c.PeakHz);
        SCOPED_TRACE(std::string(TDSPMultiFilter::TypeName(c.Type)));
        EXPECT_GT(peak, 1.5 * gain(c.PeakHz / 2));
        EXPECT_GT(peak, 1.5 * gain(c.PeakHz * 2));
    }
}

} // namespace
} // namespace brindle::test
