#include "effects/Phaser.h"

#include "UnitSweeps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace brindle {
namespace {

using test::StereoSignal;

constexpr double kPi = 3.14159265358979323846;
constexpr int kSquareWave = 5;

// A phaser on its own rate record with feedback and cross-feed off, the LFOs standing still at
// amplitude 0, and a pure wet output (Pan 0.5, Gain 1, Mix 1) unless a test mixes in the dry.
struct Fixture {
    TDSPRateInfo rate;
    TDSPXPhaser phaser;

    explicit Fixture(int sampleRate = 44100) : rate(MakeRateInfo(sampleRate, sampleRate / 1000)) {
        phaser.SetRateInfo(&rate);
        phaser.SetPan(0.5);
        phaser.SetGain(1.0);
        phaser.SetMix(1.0);
        phaser.SetFeedbackL(0.0);
        phaser.SetFeedbackR(0.0);
        phaser.SetCrossLR(0.0);
        phaser.SetCrossRL(0.0);
        for (TDSPOscillator& lfo : phaser.Lfo)
            lfo.SetAmplitude(0.0);
    }

    // Coefficient c on both channels (phase 1 - c, depth 0). The first block ramps to it from 0.
    void fixCoefficient(double c) {
        phaser.SetDepthL(0.0);
        phaser.SetDepthR(0.0);
        phaser.SetPhaseL(1.0 - c);
        phaser.SetPhaseR(1.0 - c);
    }
};

// h of `stages` first-order all-passes (z^-1 - c) / (1 - c z^-1) in series, from the impulse
// response of one stage: -c, then (1 - c^2) c^(k-1).
std::vector<double> allPassResponse(double c, int stages, std::size_t length) {
    std::vector<double> one(length, 0.0), h(length, 0.0);
    one[0] = -c;
    for (std::size_t k = 1; k < length; ++k)
        one[k] = (1 - c * c) * std::pow(c, double(k - 1));
    h[0] = 1.0;
    for (int s = 0; s < stages; ++s) {
        std::vector<double> next(length, 0.0);
        for (std::size_t n = 0; n < length; ++n)
            for (std::size_t k = 0; k <= n; ++k)
                next[n] += one[k] * h[n - k];
        h.swap(next); // not a copy: GCC 12 warns falsely about copying vectors at -O2
    }
    return h;
}

// Phase of the all-pass chain at w (radians per sample): per stage
// -w - 2 atan(c sin w / (1 - c cos w)), falling from 0 to -pi over 0 .. pi.
double chainPhase(double c, int stages, double w) {
    return stages * (-w - 2.0 * std::atan(c * std::sin(w) / (1.0 - c * std::cos(w))));
}

// The lowest notch of dry + all-pass: where the chain's phase reaches -pi.
double firstNotch(double c, int stages) {
    double low = 0.0, high = kPi;
    for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (low + high);
        (chainPhase(c, stages, mid) > -kPi ? low : high) = mid;
    }
    return 0.5 * (low + high);
}

TEST(PhaserSettings, StageCountsAreEvenAndInRange) {
    struct Case {
        int value, stages;
    };
    const Case cases[] = {{7, 6}, {1, 2}, {99, 64}, {0, 2}, {-5, 2}, {64, 64}, {65, 64}, {8, 8}};
    for (const Case& c : cases) {
        TDSPXPhaser phaser;
        phaser.SetStagesL(c.value);
        phaser.SetStagesR(c.value);
        EXPECT_EQ(phaser.StagesL, c.stages) << c.value;
        EXPECT_EQ(phaser.StagesR, c.stages) << c.value;
    }
}

TEST(PhaserSettings, ValuesAreClamped) {
    TDSPXPhaser phaser;
    phaser.SetPhaseL(1.5);
    phaser.SetDepthR(-0.5);
    phaser.SetFeedbackL(-3.0);
    phaser.SetCrossRL(2.0);
    phaser.SetShift(300.0);
    EXPECT_EQ(phaser.PhaseL, 1.0);
    EXPECT_EQ(phaser.DepthR, 0.0);
    EXPECT_EQ(phaser.FeedbackL, -1.0);
    EXPECT_EQ(phaser.CrossRL, 1.0);
    EXPECT_EQ(phaser.Shift, 254.5);
    EXPECT_EQ(&phaser.GetLfo(5), &phaser.Lfo[1]);
}

TEST(PhaserShift, LinesDelayOneChannelAgainstTheOther) {
    struct Case {
        int rate;
        double shift;
        std::size_t left, right; // delays of the dry path, samples
    };
    const Case cases[] = {
        {44100, 0.0, 1, 1},       {44100, 0.04, 1, 1},      {44100, 10.0, 1, 440},
        {44100, -10.0, 440, 1},   {48000, 2.5, 1, 120},     {96000, -1.0, 96, 1},
        {44100, 254.5, 1, 11198}, {96000, 254.5, 1, 24432},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, shift " << c.shift);
        Fixture f(c.rate);
        f.phaser.SetMix(0.0); // dry only
        f.phaser.SetShift(c.shift);
        StereoSignal s(std::size_t(c.rate / 1000) * 300);
        s.left[0] = 1.0;
        s.right[0] = 1.0;
        test::runBlocks(f.phaser, s);
        for (std::size_t n = 0; n < s.size(); ++n) {
            ASSERT_NEAR(s.left[n], n == c.left ? 1.0 : 0.0, 1e-12) << n;
            ASSERT_NEAR(s.right[n], n == c.right ? 1.0 : 0.0, 1e-12) << n;
        }
    }
}

// Depth 0 holds the coefficient at 1 - phase: the wet path is that chain of all-passes.
TEST(PhaserResponse, FixedCoefficientGivesTheAllPassImpulseResponse) {
    for (int stages : {2, 6}) {
        SCOPED_TRACE(stages);
        const double c = 0.6;
        Fixture f;
        f.fixCoefficient(c);
        f.phaser.SetStagesL(stages);
        StereoSignal s(44 * 10);
        s.left[44] = 1.0; // after the block that ramps to the coefficient
        test::runBlocks(f.phaser, s);
        const auto h = allPassResponse(c, stages, s.size() - 44);
        EXPECT_NEAR(s.left[44], 0.0, 1e-12); // one sample through the shift line
        for (std::size_t n = 1; n < h.size(); ++n)
            ASSERT_NEAR(s.left[44 + n], h[n - 1], 1e-12) << n;
    }
}

TEST(PhaserResponse, ZeroCoefficientDelaysOneSamplePerStage) {
    Fixture f;
    f.fixCoefficient(0.0); // phase 1, depth 0
    f.phaser.SetStagesR(8);
    StereoSignal s(88);
    s.right[0] = 1.0;
    test::runBlocks(f.phaser, s);
    for (std::size_t n = 0; n < s.size(); ++n)
        EXPECT_NEAR(s.right[n], n == 9 ? 1.0 : 0.0, 1e-12) << n;
}

// Phase 0, depth 1 and a negative LFO value push the coefficient above 1; it is held at 1,
// where every stage turns x into -x and an even chain passes the signal unchanged.
TEST(PhaserResponse, CoefficientAboveOneIsHeldAtOne) {
    Fixture f;
    f.phaser.SetPhaseL(0.0);
    f.phaser.SetDepthL(1.0);
    f.phaser.Lfo[0].SetWave(kSquareWave);
    f.phaser.Lfo[0].SetFrequency(1e-3);
    f.phaser.Lfo[0].SetAmplitude(-1.0); // v = -1.25
    const std::vector<double> in = test::sine(44 * 200, 1000.0, 44100.0);
    StereoSignal s(in.size());
    s.left = in;
    test::runBlocks(f.phaser, s);
    for (std::size_t n = 45; n < s.size(); ++n)
        ASSERT_NEAR(s.left[n], in[n - 1], 1e-9) << n;
}

// Dry and wet mixed equally cancel where the chain's phase is -pi. A square LFO moves the
// coefficient between two values; the notch of each lies where the formula puts it and moves
// with the LFO.
TEST(PhaserResponse, NotchesMoveWithTheLfo) {
    const double shapeNorm = 1.0 / (std::exp(2.0) - 1.0);
    auto coefficient = [&](double v) { return 1.0 - (std::exp(2 * v) - 1) * shapeNorm; };
    const double amplitude = 0.4;
    const double c1 = coefficient(1.25 * amplitude), c2 = coefficient(0.75 * amplitude);
    const int stages = 4;
    const double w1 = firstNotch(c1, stages), w2 = firstNotch(c2, stages);
    ASSERT_GT(std::fabs(w1 - w2), 0.05);

    for (double w : {w1, w2}) {
        Fixture f;
        f.phaser.SetMix(0.5); // dry 0.5 + wet 0.5
        f.phaser.SetStagesL(stages);
        f.phaser.SetPhaseL(0.0);
        f.phaser.SetDepthL(1.0);
        f.phaser.Lfo[0].SetWave(kSquareWave);
        f.phaser.Lfo[0].SetFrequency(25.0); // 200 blocks per half cycle
        f.phaser.Lfo[0].SetAmplitude(amplitude);
        const double hz = w * 44100.0 / (2 * kPi);
        StereoSignal s(44 * 400);
        s.left = test::sine(s.size(), hz, 44100.0);
        test::runBlocks(f.phaser, s);
        const double first = test::amplitudeAt(s.left, 44 * 100, 44 * 200, hz, 44100.0);
        const double second = test::amplitudeAt(s.left, 44 * 300, 44 * 400, hz, 44100.0);
        SCOPED_TRACE(testing::Message() << "notch at " << hz << " Hz: " << first << ", " << second);
        if (w == w1) {
            EXPECT_LT(first, 1e-3);
            EXPECT_GT(second, 0.05);
        } else {
            EXPECT_GT(first, 0.05);
            EXPECT_LT(second, 1e-3);
        }
    }
}

// With pure delays for stages (coefficient 0) the loops are easy to follow: the chain output
// a is the input two samples back, o = a plus the other channel's a times the cross-feed, the
// input takes o times the feedback one sample later, and the shift line adds one sample.
TEST(PhaserResponse, FeedbackAndCrossFeedRecirculateAsSpecified) {
    const double fbL = 0.5, fbR = 0.25, lr = 0.3, rl = 0.2;
    Fixture f;
    f.fixCoefficient(0.0);
    f.phaser.SetStagesL(2);
    f.phaser.SetStagesR(2);
    f.phaser.SetFeedbackL(fbL);
    f.phaser.SetFeedbackR(fbR);
    f.phaser.SetCrossLR(lr);
    f.phaser.SetCrossRL(rl);
    StereoSignal s(44);
    s.left[0] = 1.0;
    test::runBlocks(f.phaser, s);
    // Round 1 at sample 3: a = (1, 0). Round 2 at sample 6: a = (fbL o1L, fbR o1R).
    const double o1L = 1.0, o1R = lr;
    const double a2L = fbL * o1L, a2R = fbR * o1R;
    const double o2L = a2L + rl * a2R, o2R = a2R + lr * a2L;
    const double a3L = fbL * o2L, a3R = fbR * o2R;
    const double o3L = a3L + rl * a3R, o3R = a3R + lr * a3L;
    const double expectedL[4] = {0.0, o1L, o2L, o3L}, expectedR[4] = {0.0, o1R, o2R, o3R};
    for (std::size_t n = 0; n < 12; ++n) {
        const bool round = n % 3 == 0;
        EXPECT_NEAR(s.left[n], round ? expectedL[n / 3] : 0.0, 1e-12) << n;
        EXPECT_NEAR(s.right[n], round ? expectedR[n / 3] : 0.0, 1e-12) << n;
    }
}

TEST(PhaserLifecycle, ClearStateSilencesEveryMemory) {
    Fixture f;
    // A tone through the unit leaves samples in its shift lines.
    test::StereoSignal tone(441);
    tone.left = test::sine(tone.size(), 440.0, 44100.0, 0.5);
    tone.right = tone.left;
    test::runBlocks(f.phaser, tone);
    const auto lineSilent = [&f](const double* line) {
        return std::all_of(line, line + f.phaser.ShiftBufferLength,
                           [](double v) { return v == 0.0; });
    };
    ASSERT_FALSE(lineSilent(f.phaser.ShiftLineL) && lineSilent(f.phaser.ShiftLineR));
    std::fill(std::begin(f.phaser.StateL), std::end(f.phaser.StateL), 1.0);
    std::fill(std::begin(f.phaser.StateR), std::end(f.phaser.StateR), 1.0);
    f.phaser.FbStateL = f.phaser.PrevGainR = 0.5;
    f.phaser.ClearState();
    for (int i = 0; i < TDSPXPhaser::kStateLength; ++i) {
        EXPECT_EQ(f.phaser.StateL[i], 0.0);
        EXPECT_EQ(f.phaser.StateR[i], 0.0);
    }
    EXPECT_EQ(f.phaser.FbStateL, 0.0);
    EXPECT_EQ(f.phaser.PrevGainR, 0.0);
    EXPECT_TRUE(lineSilent(f.phaser.ShiftLineL));
    EXPECT_TRUE(lineSilent(f.phaser.ShiftLineR));
}

TEST(PhaserLifecycle, StageChangesSilenceTheMemoriesOnlyWhenTheCountChanges) {
    Fixture f;
    f.phaser.StateL[0] = 1.0;
    f.phaser.SetStagesL(5); // becomes 4, the count it already has
    EXPECT_EQ(f.phaser.StateL[0], 1.0);
    f.phaser.SetStagesL(6);
    EXPECT_EQ(f.phaser.StateL[0], 0.0);
}

TEST(PhaserRobustness, RunawayLoopsStayBounded) {
    Fixture f;
    f.fixCoefficient(0.3);
    f.phaser.SetStagesL(64);
    f.phaser.SetFeedbackL(1.0);
    f.phaser.SetFeedbackR(1.0);
    f.phaser.SetCrossLR(1.0);
    f.phaser.SetCrossRL(1.0);
    StereoSignal s = test::makeInput(test::InputKind::FullScale, 44100, 3);
    test::runBlocks(f.phaser, s);
    EXPECT_TRUE(test::allFinite(s.left) && test::allFinite(s.right));

    StereoSignal bad(440);
    bad.right[7] = std::nan("");
    test::runBlocks(f.phaser, bad);
    StereoSignal after(4400);
    test::runBlocks(f.phaser, after);
    EXPECT_TRUE(test::allFinite(after.left) && test::allFinite(after.right));
}

void randomise(TDSPXPhaser& phaser, test::RandomSettings& random) {
    test::randomiseOutputStage(phaser, random);
    phaser.SetPhaseL(random.between(0.0, 1.0));
    phaser.SetPhaseR(random.between(0.0, 1.0));
    phaser.SetDepthL(random.between(0.0, 1.0));
    phaser.SetDepthR(random.between(0.0, 1.0));
    phaser.SetFeedbackL(random.between(-2.0, 2.0));
    phaser.SetFeedbackR(random.between(-2.0, 2.0));
    phaser.SetCrossLR(random.between(-2.0, 2.0));
    phaser.SetCrossRL(random.between(-2.0, 2.0));
    phaser.SetShift(random.between(-255.0, 255.0));
    phaser.SetStagesL(random.integer(1, 100));
    phaser.SetStagesR(random.integer(1, 100));
    for (TDSPOscillator& lfo : phaser.Lfo)
        test::randomiseLfo(lfo, random);
}

TEST(PhaserRobustness, RandomSettingsGiveFiniteOutput) {
    test::sweepRandomSettings<TDSPXPhaser>(randomise, 11);
}

TEST(PhaserRobustness, RateChangesAndEnableCyclesMidStream) {
    test::sweepRateChanges<TDSPXPhaser>(randomise, 5);
}

} // namespace
} // namespace brindle
