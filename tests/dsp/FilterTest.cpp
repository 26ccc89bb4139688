// The filter base (setters, mappings, rate values, buffer processing) and the edge cases of the
// individual members: clamps, effective frequencies, flushes, guards and bit-exact block
// processing.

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

#include <cstring>
#include <limits>
#include <random>

namespace brindle::test {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Draws `n` samples uniformly from [-amplitude, amplitude]. The fixed default seed of 7 makes
// every run see identical noise, so a failure reproduces exactly.
std::vector<double> Noise(std::size_t n, double amplitude, unsigned seed = 7) {
    std::mt19937 generator(seed);
    std::uniform_real_distribution<double> uniform(-amplitude, amplitude);
    std::vector<double> v(n);
    for (double& x : v)
        x = uniform(generator);
    return v;
}

// Attaches the rate info before the three setters, so their mapping works against that rate's
// HalfRate. Resonance and bandwidth use the same 0.001 .. 0.999 scale as cutoff's 0.001 .. 22050.
std::unique_ptr<TDSPFilter> Make(int type, TDSPRateInfo& info, double cutoff, double resonance,
                                 double bandwidth) {
    std::unique_ptr<TDSPFilter> f = TDSPMultiFilter::CreateFilter(type);
    f->SetRateInfo(&info);
    f->SetCutoff(cutoff);
    f->SetResonance(resonance);
    f->SetBandwidth(bandwidth);
    return f;
}

// ---- Base -------------------------------------------------------------------------------------

class CountingFilter : public TDSPFilter {
public:
    // Counts each coefficient update and then forwards to the base, so setters keep their normal
    // effect while the tests check whether they triggered exactly one update or none.
    void UpdateCoefficients() override {
        ++Updates;
        TDSPFilter::UpdateCoefficients();
    }
    int Updates = 0;
};

// Pairs a setter with the field it writes, through pointers to members, so one loop can drive
// every setter and read back what it stored.
struct SetterCase {
    const char* Name;
    void (TDSPFilter::*Set)(double);
    double TDSPFilter::*Field;
    double Value, Stored;
};

// Out-of-range values, including infinity, are clamped to the bound: cutoff 0.001 .. 22050,
// resonance and bandwidth 0.001 .. 0.999. Each call still causes exactly one coefficient update.
TEST(FilterBase, SettersClampToTheirRanges) {
    const SetterCase cases[] = {
        {"cutoff above", &TDSPFilter::SetCutoff, &TDSPFilter::Cutoff, 30000, 22050},
        {"cutoff below", &TDSPFilter::SetCutoff, &TDSPFilter::Cutoff, -5, 0.001},
        {"cutoff inside", &TDSPFilter::SetCutoff, &TDSPFilter::Cutoff, 1200, 1200},
        {"resonance above", &TDSPFilter::SetResonance, &TDSPFilter::Resonance, 1.5, 0.999},
        {"resonance below", &TDSPFilter::SetResonance, &TDSPFilter::Resonance, 0, 0.001},
        {"bandwidth below", &TDSPFilter::SetBandwidth, &TDSPFilter::Bandwidth, 0, 0.001},
        {"bandwidth above", &TDSPFilter::SetBandwidth, &TDSPFilter::Bandwidth, 7, 0.999},
        {"bandwidth infinite", &TDSPFilter::SetBandwidth, &TDSPFilter::Bandwidth, INFINITY, 0.999},
    };
    for (const SetterCase& c : cases) {
        // A fresh filter for each case keeps `Updates` at zero and stops an earlier case's stored
        // value from hiding a no-change shortcut.
        CountingFilter f;
        (f.*c.Set)(c.Value);
        EXPECT_EQ(f.*c.Field, c.Stored) << c.Name;
        EXPECT_EQ(f.Updates, 1) << c.Name;
    }
}

// Setting the value already held, or NaN, must leave both the field and the update count
// untouched. Resonance 0.001 and bandwidth 0.5 behave here as defaults, just as cutoff 8000 does.
TEST(FilterBase, UnchangedOrNaNValuesDoNothing) {
    CountingFilter f;
    f.SetCutoff(8000); // the default
    f.SetResonance(0.001);
    f.SetBandwidth(0.5);
    f.SetCutoff(kNaN);
    f.SetResonance(kNaN);
    EXPECT_EQ(f.Updates, 0);
    EXPECT_EQ(f.Cutoff, 8000);
    EXPECT_EQ(f.Resonance, 0.001);
}

// Each parameter maps linearly onto its member range. Cutoff becomes CutoffMin + (CutoffMax -
// CutoffMin) * Cutoff / HalfRate, so 12000 gives 100 + 1000 * 0.5 = 600. Resonance gives 2 + 2 *
// 0.25 = 2.5, and bandwidth gives 10 + 10 * 0.999 = 19.99.
TEST(FilterBase, MappingsScaleOntoTheMemberRanges) {
    TDSPRateInfo info = MakeRateInfo(48000, 48);
    CountingFilter f;
    f.SetRateInfo(&info);
    f.CutoffMin = 100;
    f.CutoffMax = 1100;
    f.ResonanceMin = 2;
    f.ResonanceMax = 4;
    f.BandMin = 10;
    f.BandMax = 20;
    f.SetCutoff(12000); // a half of HalfRate 24000
    f.SetResonance(0.25);
    f.SetBandwidth(0.999);
    EXPECT_DOUBLE_EQ(f.CutoffInt, 600);
    EXPECT_DOUBLE_EQ(f.ResonanceInt, 2.5);
    EXPECT_DOUBLE_EQ(f.BandInt, 19.99);
    // 22050 still lies below HalfRate 24000, so it is not clamped: 100 + 1000 * 0.91875 = 1018.75.
    f.SetCutoff(22050);
    EXPECT_DOUBLE_EQ(f.CutoffInt, 100 + 1000 * 22050.0 / 24000);
    TDSPRateInfo low = MakeRateInfo(32000, 32);
    f.SetRateInfo(&low); // now 22050 lies beyond HalfRate 16000: clamped to CutoffMax
    EXPECT_DOUBLE_EQ(f.CutoffInt, 1100);
}

// The rate-derived values are built on pi rounded to single precision and then widened.
// 6.2831854820251465 is twice that value. SrTimes024 is 0.24 * 48000 = 11520, and SrCenti is 48000
// / 100 = 480.
TEST(FilterBase, RateValuesUseTheSinglePrecisionPi) {
    TDSPRateInfo info = MakeRateInfo(48000, 48);
    CountingFilter f;
    f.SetRateInfo(&info);
    EXPECT_EQ(kFilterPi, double(3.1415927f));
    EXPECT_DOUBLE_EQ(f.SrTimes024, 11520);
    EXPECT_DOUBLE_EQ(f.SrCenti, 480);
    EXPECT_DOUBLE_EQ(f.SrPi, 48000 * kFilterPi);
    EXPECT_DOUBLE_EQ(f.SrTwoPi, 48000 * 6.2831854820251465);
    EXPECT_DOUBLE_EQ(f.PiOverSr, kFilterPi / 48000);
    EXPECT_DOUBLE_EQ(f.TwoPiOverSr, 6.2831854820251465 / 48000);
    EXPECT_DOUBLE_EQ(f.TwoOverSr, 2.0 / 48000);
}

// The extra buffers stay null until buffers are enabled and the rate info is applied again. Only
// that second SetRateInfo is expected to allocate them, 16-byte aligned and zero up to
// BufferLength.
TEST(FilterBase, ExtraBuffersFollowUseBuffers) {
    TDSPRateInfo info = MakeRateInfo(44100, 44);
    CountingFilter f;
    f.SetRateInfo(&info);
    EXPECT_EQ(f.ExtraBuffers[0], nullptr);
    f.SetUseBuffers(true);
    f.SetRateInfo(&info);
    for (double* buffer : f.ExtraBuffers) {
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer) % 16, 0u);
        EXPECT_EQ(buffer[info.BufferLength - 1], 0.0);
    }
}

// The dummy copies input to output, so any change comes from ProcessBuffer itself. Subnormals of
// either sign become 0, while the normal -1e-300 passes unchanged. The 5 placed in OutBuffer[0]
// proves that slot is overwritten.
TEST(FilterBase, ProcessBufferStoresDenormalOutputsAsZero) {
    TDSPRateInfo info = MakeRateInfo(44100, 44);
    TDummyFilter f;
    f.SetUseBuffers(true);
    f.SetRateInfo(&info);
    const double denormal = std::numeric_limits<double>::denorm_min() * 1000;
    ASSERT_EQ(std::fpclassify(denormal), FP_SUBNORMAL);
    f.InBuffer[0] = denormal;
    f.InBuffer[1] = -denormal;
    f.InBuffer[2] = 0.25;
    f.InBuffer[43] = -1e-300;
    f.OutBuffer[0] = 5;
    f.ProcessBuffer();
    EXPECT_EQ(f.OutBuffer[0], 0.0);
    EXPECT_EQ(f.OutBuffer[1], 0.0);
    EXPECT_EQ(f.OutBuffer[2], 0.25);
    EXPECT_EQ(f.OutBuffer[43], -1e-300);
}

// Moving a filter from 44100 to 96000 must produce coefficients byte-identical to designing at
// 96000 from the start. memcmp also catches last-bit differences. 1000 on the 0 .. 22050 scale
// becomes 1000 * 48000 / 22050 ≈ 2176.87.
TEST(FilterBase, RateChangeRecomputesCoefficientsForTheNewRate) {
    TDSPRateInfo low = MakeRateInfo(44100, 44), high = MakeRateInfo(96000, 96);
    TButterworthFilter2LP moved, fresh;
    moved.SetRateInfo(&low);
    moved.SetCutoff(1000);
    moved.SetRateInfo(&high);
    fresh.SetRateInfo(&high);
    fresh.SetCutoff(1000);
    EXPECT_EQ(std::memcmp(&moved.Coefs, &fresh.Coefs, sizeof moved.Coefs), 0);
    EXPECT_NEAR(moved.CutoffInt, 2176.87, 0.01); // 1000 on the 0..22050 scale at 96 kHz
}

// After noise has filled the section state, Clear must zero the output and the stored x1 and y1,
// while the coefficients stay byte-identical.
TEST(FilterBase, ClearZeroesStateAndKeepsCoefficients) {
    TDSPRateInfo info = MakeRateInfo(44100, 44);
    TRBJFilterLP f;
    f.SetRateInfo(&info);
    f.SetCutoff(3000);
    const auto coefs = f.Coefs;
    std::vector<double> block = Noise(44, 1.0);
    f.ProcessBlock(block.data());
    f.Clear();
    EXPECT_EQ(f.Out, 0.0);
    EXPECT_EQ(f.State.x1, 0.0);
    EXPECT_EQ(f.State.y1, 0.0);
    EXPECT_EQ(std::memcmp(&coefs, &f.Coefs, sizeof coefs), 0);
}

// ---- Block processing -------------------------------------------------------------------------

// ProcessBlock computes exactly what Process computes sample by sample, for every type, with
// In and Out left at the block's last sample.
TEST(FilterBlocks, BlockProcessingEqualsSampleProcessingBitForBit) {
    TDSPRateInfo info = MakeRateInfo(48000, 48);
    const std::vector<double> input = Noise(48 * 12, 0.8);
    // Every type is run at two resonances. Raw-byte comparison also tells apart -0 from +0 and
    // differing NaN payloads, which `==` would miss.
    for (int type = 0; type < kFilterTypeCount; ++type) {
        for (double resonance : {0.2, 0.95}) {
            auto blockwise = Make(type, info, 3000, resonance, 0.3);
            auto samplewise = Make(type, info, 3000, resonance, 0.3);
            std::vector<double> blockOut = RunBlocks(*blockwise, input);
            for (std::size_t i = 0; i < input.size(); ++i) {
                samplewise->In = input[i];
                samplewise->Process();
                ASSERT_EQ(std::memcmp(&blockOut[i], &samplewise->Out, sizeof(double)), 0)
                    << TDSPMultiFilter::TypeName(type) << " sample " << i;
            }
            if (type != 38) { // the dummy's block leaves In and Out alone
                EXPECT_EQ(blockwise->Out, samplewise->Out) << TDSPMultiFilter::TypeName(type);
                EXPECT_EQ(blockwise->In, input.back()) << TDSPMultiFilter::TypeName(type);
            }
        }
    }
}

// ---- Member edge cases ------------------------------------------------------------------------

struct EffectiveFrequencyCase {
    // Cutoff is the value given to SetCutoff. Hz is the CutoffInt the member is expected to end up
    // with.
    int Type;
    int Rate;
    double Cutoff, Hz; // expected CutoffInt, the frequency (Hz) the member designs for
};

// Worked case for type 0 at 44100: cutoff 1000 maps to 1000 Hz, and 22050 - 1000 = 21050. Cutoff
// 22050 would give 0, which is clamped to 40. At 96000, cutoff 0.001 hits the upper bound 48000 -
// 5 * 96 = 47520. For the simple sections, 22050 gives 44100 / 8 = 5512.5, and half of 16384
// (8192) gives half of that.
TEST(FilterMembers, EffectiveFrequencies) {
    const EffectiveFrequencyCase cases[] = {
        // Resonant low pass: H - Hz(cutoff), within 40 .. H - 5M.
        {0, 44100, 22050, 40},
        {0, 44100, 0.001, 21830},
        {0, 44100, 1000, 21050},
        {0, 96000, 22050, 40},
        {0, 96000, 0.001, 47520},
        {1, 44100, 0.001, 40},
        {1, 44100, 22050, 21830},
        {47, 44100, 16000, 21050},            // 16000 / 16 = 1000
        {50, 44100, 22050, 22050 - 989.0625}, // 22050 / 32 + 300
        // Cookbook: 0.245 R at the top of the scale.
        {20, 44100, 22050, 10804.5},
        {20, 96000, 22050, 23520},
        {48, 44100, 16000, 1340.0 / 22050 * 10804.5}, // 16000 / 16 + 340
        // Simple sections: C16 R / 8 within 10 .. R / 8.
        {39, 44100, 0.001, 10},
        {39, 44100, 22050, 5512.5},
        {40, 44100, 8192, 2756.25},
        // The two-pole low pass takes Hz directly, within 10 .. R / 8.
        {46, 44100, 1000, 1000},
        {46, 96000, 1000, 1000},
        {46, 44100, 5, 10},
        {46, 44100, 20000, 5512.5},
        // The 303 ladder: C16 0.2 R within 1 .. 0.2 R; its low-range variant adds 900 after
        // taking a seventh.
        {45, 44100, 8192, 4410},
        {49, 44100, 7000, 1900.0 / 16384 * 8820},
        // The Moog ladder: C16 R / 4.
        {44, 44100, 16384, 11025},
        {44, 44100, 0.001, 10},
        // The state-variable members: Hz(cutoff), and 3000 .. 5000 Hz for the peaking one.
        {13, 96000, 1000, 1000.0 / 22050 * 48000},
        {17, 48000, 0.001, 3000 + 2000 * 0.001 / 23040},
        {17, 48000, 22050, 3000 + 2000 * 22050.0 / 23040},
    };
    // Each case builds its own rate info with one-millisecond blocks and allows a relative error
    // of one part per million.
    for (const EffectiveFrequencyCase& c : cases) {
        TDSPRateInfo info = MakeRateInfo(c.Rate, c.Rate / 1000);
        auto f = Make(c.Type, info, c.Cutoff, 0.5, 0.5);
        EXPECT_NEAR(f->CutoffInt, c.Hz, 1e-6 * c.Hz)
            << TDSPMultiFilter::TypeName(c.Type) << " at " << c.Rate << ", cutoff " << c.Cutoff;
    }
}

// The section designs at 22050 - 2000 = 20050 Hz. ResonanceInt is 0.001 + 1.299 * 0.5 = 0.6505, so
// the damping r is 0.6495. c = tan(pi * 20050 / 44100), and each coefficient must match the
// bilinear formula within 1e-13.
TEST(FilterMembers, ResonantLowPassCoefficientsFollowTheDesign) {
    TDSPRateInfo info = MakeRateInfo(44100, 44);
    TButterworthFilter1LP f;
    f.SetRateInfo(&info);
    f.SetCutoff(2000);
    f.SetResonance(0.5);
    const double r = 1.3 - (0.001 + 1.299 * 0.5);
    const double c = std::tan((22050.0 - 2000.0) * kFilterPi / 44100);
    const double a1 = 1 / (1 + r * c + c * c);
    EXPECT_NEAR(f.Coefs.b0, a1, 1e-13);
    EXPECT_NEAR(f.Coefs.b1, 2 * a1, 1e-13);
    EXPECT_NEAR(f.Coefs.b2, a1, 1e-13);
    EXPECT_NEAR(f.Coefs.a1, 2 * (1 - c * c) * a1, 1e-13);
    EXPECT_NEAR(f.Coefs.a2, (1 - r * c + c * c) * a1, 1e-13);
}

// Unlike the base setters, the dummy stores out-of-range parameters as given: 30000, -2 and 5
// survive unclamped. Both block and single-sample processing leave the signal unchanged.
TEST(FilterMembers, DummyPassesEverythingAndStoresRawValues) {
    TDSPRateInfo info = MakeRateInfo(44100, 44);
    TDummyFilter f;
    f.SetRateInfo(&info);
    std::vector<double> block = Noise(44, 3.0);
    const std::vector<double> original = block;
    f.ProcessBlock(block.data());
    EXPECT_EQ(block, original);
    f.In = -7.5;
    f.Process();
    EXPECT_EQ(f.Out, -7.5);
    f.SetCutoff(30000);
    f.SetResonance(-2);
    f.SetBandwidth(5);
    EXPECT_EQ(f.Cutoff, 30000);
    EXPECT_EQ(f.Resonance, -2);
    EXPECT_EQ(f.Bandwidth, 5);
}

// A ±1e6 square with a 14-sample period drives the notch far past 16-bit range. Every output must
// stay in [-32768, 32767], and at least one must sit exactly on a bound, so the clamp really runs.
TEST(FilterMembers, IIRNotchOutputStaysWithinSixteenBitRange) {
    TDSPRateInfo info = MakeRateInfo(44100, 44);
    auto f = Make(18, info, 3000, 0.999, 0.5);
    std::vector<double> input(44100);
    for (std::size_t i = 0; i < input.size(); ++i)
        input[i] = (i / 7) % 2 ? 1e6 : -1e6;
    bool clamped = false;
    for (double y : RunBlocks(*f, input)) {
        ASSERT_GE(y, -32768.0);
        ASSERT_LE(y, 32767.0);
        clamped = clamped || y == 32767.0 || y == -32768.0;
    }
    EXPECT_TRUE(clamped);
}

// 0.1 s of noise is followed by 0.9 s of silence. Every non-zero output must exceed 1e-5 in
// magnitude, so the decay ends in an exact jump to zero rather than a creep through tiny values.
// That jump must come before the final 4410 samples, and the last output must be 0.
TEST(FilterMembers, BilinearMembersFallToExactZerosInSilence) {
    TDSPRateInfo info = MakeRateInfo(44100, 44);
    for (int type : {31, 32, 33, 34, 35}) {
        auto f = Make(type, info, 2000, 0.5, 0.5);
        std::vector<double> input = Noise(4410, 1.0);
        input.resize(4410 * 10, 0.0);
        const std::vector<double> out = RunBlocks(*f, input);
        std::size_t lastNonZero = 0;
        for (std::size_t i = 0; i < out.size(); ++i) {
            if (out[i] != 0.0) {
                EXPECT_GT(std::fabs(out[i]), 1e-5) << TDSPMultiFilter::TypeName(type);
                lastNonZero = i;
            }
        }
        EXPECT_LT(lastNonZero, out.size() - 4410) << TDSPMultiFilter::TypeName(type);
        EXPECT_EQ(f->Out, 0.0);
    }
}

TEST(FilterMembers, CookbookSectionWithZeroA0IsSilent) {
    const auto zeroA0 = NormalizeRBJ({1, 2, 3, 0, 4, 5});
    for (double v : {zeroA0.b0, zeroA0.b1, zeroA0.b2, zeroA0.a1, zeroA0.a2})
        EXPECT_EQ(v, 0.0);
    const auto nanA0 = NormalizeRBJ({1, 2, 3, kNaN, 4, 5});
    EXPECT_EQ(nanA0.b0, 0.0);
    EXPECT_EQ(nanA0.a2, 0.0);
    const auto normal = NormalizeRBJ({1, 2, 3, 2, 4, 5});
    EXPECT_EQ(normal.b2, 1.5);
    EXPECT_EQ(normal.a1, 2.0);

    TDSPRateInfo info = MakeRateInfo(44100, 44);
    TRBJFilterLP f;
    f.SetRateInfo(&info);
    // Assigning Coefs directly bypasses the design, so the block runs on the zeroed set and noise
    // must come out as exact zeros.
    f.Coefs = NormalizeRBJ({1, 2, 3, 0, 4, 5});
    std::vector<double> block = Noise(44, 1.0);
    f.ProcessBlock(block.data());
    for (double y : block)
        EXPECT_EQ(y, 0.0);
}

// After one sample of 1.0 with default parameters, the low pass's first stage holds 0.01 and the
// high pass's holds 0.001. The low-pass output is its last stage scaled back up by 100.
TEST(FilterMembers, ClippedLadderTakesItsInputAtOneHundredth) {
    TDSPRateInfo info = MakeRateInfo(44100, 44);
    T24DBResonantFilter2LP lowPass;
    T24DBResonantFilter2HP highPass;
    lowPass.SetRateInfo(&info);
    highPass.SetRateInfo(&info);
    lowPass.In = highPass.In = 1.0;
    lowPass.Process();
    highPass.Process();
    EXPECT_DOUBLE_EQ(lowPass.State.b0, 0.01);
    EXPECT_DOUBLE_EQ(highPass.State.b0, 0.001);
    EXPECT_DOUBLE_EQ(lowPass.Out, lowPass.State.b4 * 100);
}

// A second of constant 1.0 lets the output settle. Its final value reflects the member's DC gain
// of 23.
TEST(FilterMembers, OneOverFHasAGainOfTwentyThree) {
    TDSPRateInfo info = MakeRateInfo(44100, 44);
    auto f = Make(43, info, 16384, 0.5, 0.5);
    const std::vector<double> out = RunBlocks(*f, std::vector<double>(44100, 1.0));
    EXPECT_NEAR(out.back(), 23.0, 1e-6);
}

// Both ladder types at full resonance, fed noise a hundred times full scale, must stay within ±1.
// Tanh303 is exactly 0 at 0, saturates to exactly ±1 for large inputs, and tracks tanh within 1e-6
// at 0.5.
TEST(FilterMembers, TanhLadderOutputStaysWithinOne) {
    TDSPRateInfo info = MakeRateInfo(44100, 44);
    for (int type : {45, 49}) {
        auto f = Make(type, info, 4000, 0.999, 0.999);
        std::vector<double> input = Noise(22050, 100.0);
        for (double y : RunBlocks(*f, input)) {
            ASSERT_GE(y, -1.0);
            ASSERT_LE(y, 1.0);
        }
    }
    EXPECT_EQ(Tanh303(0.0), 0.0);
    EXPECT_EQ(Tanh303(1e6), 1.0);
    EXPECT_EQ(Tanh303(-1e6), -1.0);
    EXPECT_NEAR(Tanh303(0.5), std::tanh(0.5), 1e-6);
}

// Every type at three cutoffs and two resonances must turn 441 zero samples into exact zeros.
// ASSERT stops at the first offending type.
TEST(FilterMembers, ZeroInputGivesExactZerosForEveryType) {
    TDSPRateInfo info = MakeRateInfo(44100, 44);
    for (int type = 0; type < kFilterTypeCount; ++type)
        for (double cutoff : {0.001, 1000.0, 22050.0})
            for (double resonance : {0.001, 0.999}) {
                auto f = Make(type, info, cutoff, resonance, 0.5);
                for (double y : RunBlocks(*f, std::vector<double>(441, 0.0)))
                    ASSERT_EQ(y, 0.0) << TDSPMultiFilter::TypeName(type);
            }
}

// "Scream": from resonance 0.4 on the section is unstable; the guard clamps it to full scale and
// it keeps oscillating on its own after the input stops.
TEST(FilterMembers, ScreamIsBoundedAndSelfOscillatesWhenUnstable) {
    // A single 1e-6 impulse is followed by about two seconds of silence. Every output must be
    // finite and within ±1. The last 4409 samples must still peak above 0.5, which shows the
    // oscillation sustains itself.
    TDSPRateInfo info = MakeRateInfo(44100, 44);
    for (double resonance : {0.5, 0.7, 0.999}) {
        auto f = Make(30, info, 1000, resonance, 0.5);
        std::vector<double> input(441, 0.0);
        input[0] = 1e-6;
        input.resize(44100 * 2, 0.0);
        const std::vector<double> out = RunBlocks(*f, input);
        double tailPeak = 0;
        for (std::size_t i = 0; i < out.size(); ++i) {
            ASSERT_TRUE(std::isfinite(out[i]));
            ASSERT_LE(std::fabs(out[i]), 1.0);
            if (i > out.size() - 4410)
                tailPeak = std::fmax(tailPeak, std::fabs(out[i]));
        }
        EXPECT_GT(tailPeak, 0.5) << resonance;
    }
}

// At 96 kHz with full resonance, 0.1 s of noise is followed by silence up to two seconds. Every
// output must be finite and no larger than the kernel's tap limit.
TEST(FilterMembers, MoogLadderIsBoundedAtFullResonance) {
    TDSPRateInfo info = MakeRateInfo(96000, 96);
    auto f = Make(44, info, 1000, 0.999, 0.5);
    std::vector<double> input = Noise(9600, 1.0);
    input.resize(96000 * 2, 0.0);
    for (double y : RunBlocks(*f, input)) {
        ASSERT_TRUE(std::isfinite(y));
        ASSERT_LE(std::fabs(y), TMoogKernel::kTapLimit);
    }
}

// A NaN at sample 100 must be flushed from the state. From sample 1000 on, every output of these
// six types has to be finite again.
TEST(FilterMembers, ANaNSampleDoesNotPoisonTheState) {
    TDSPRateInfo info = MakeRateInfo(44100, 44);
    for (int type : {2, 20, 7, 13, 44, 45}) {
        auto f = Make(type, info, 1000, 0.5, 0.5);
        std::vector<double> input = Noise(4410, 0.5);
        input[100] = kNaN;
        const std::vector<double> out = RunBlocks(*f, input);
        for (std::size_t i = 1000; i < out.size(); ++i)
            ASSERT_TRUE(std::isfinite(out[i])) << TDSPMultiFilter::TypeName(type);
    }
}

} // namespace
} // namespace brindle::test
