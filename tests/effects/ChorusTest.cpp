#include "effects/Chorus.h"

#include "UnitSweeps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>

namespace brindle {
namespace {

using test::StereoSignal;

constexpr int kSquareWave = 5;

// A chorus on its own rate record, with a pure wet output (Pan 0.5, Gain 1, Mix 1: both wet
// gains 1, no dry) and the LFOs standing still at amplitude 0 unless a test sets them.
struct Fixture {
    TDSPRateInfo rate;
    TDSPXChorus chorus;

    explicit Fixture(int sampleRate = 44100) : rate(MakeRateInfo(sampleRate, sampleRate / 1000)) {
        chorus.SetRateInfo(&rate);
        chorus.SetPan(0.5);
        chorus.SetGain(1.0);
        chorus.SetMix(1.0);
        chorus.SetFeedbackL(0.0);
        chorus.SetFeedbackR(0.0);
        chorus.SetCrossLR(0.0);
        chorus.SetCrossRL(0.0);
        for (TDSPOscillator& lfo : chorus.Lfo)
            lfo.SetAmplitude(0.0);
        chorus.SetLengthL(50.0f);
        chorus.SetLengthR(50.0f);
    }

    // Holds tap i at a constant delay of amplitude * 1.25 ms: a square LFO far below one cycle.
    void holdTap(int i, double amplitude) {
        chorus.Lfo[i].SetWave(kSquareWave);
        chorus.Lfo[i].SetFrequency(1e-3);
        chorus.Lfo[i].SetAmplitude(amplitude);
    }

    StereoSignal impulseResponse(std::size_t length, double left = 1.0, double right = 0.0) {
        StereoSignal s(length);
        s.left[0] = left;
        s.right[0] = right;
        test::runBlocks(chorus, s);
        return s;
    }
};

TEST(ChorusLengths, LinesAndSizesInSamples) {
    struct Case {
        int rate;
        bool ticks;
        float length, size;
        int line;
        double sizeSamples;
    };
    const Case cases[] = {
        {44100, false, 5.0f, 0.0f, 220, 0},         // 44 x 5
        {44100, false, 2000.0f, 1.0f, 46199, 44},   // cut to 44 x 1050 - 1
        {44100, true, 12.0f, 0.0f, 2200, 0},        // 12 ticks of 4.1667 ms at 120 BPM
        {48000, false, 5.0f, 2.0f, 240, 96},        //
        {96000, false, 1100.0f, 3.0f, 100799, 288}, // 96 x 1050 - 1
        {44100, false, 5.0f, 9.0f, 220, 219},       // size beyond the line: line - 1
        {44100, false, 5.0f, 4.99f, 220, 219},      // 220 <= 219.56 + 1
        {44100, false, 0.0f, 0.0f, 1, 0},           // a line of at least one sample
        {44100, false, -3.0f, 0.0f, 1, 0},          {44100, false, NAN, 0.0f, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, length " << c.length);
        Fixture f(c.rate);
        f.chorus.SetTimeUnit(c.ticks ? 1 : 0);
        f.chorus.SetLengthL(c.length);
        f.chorus.SetSizeL(c.size);
        EXPECT_EQ(f.chorus.LineLengthL, c.line);
        EXPECT_EQ(f.chorus.SizeSamplesL, c.sizeSamples);
        EXPECT_EQ(f.chorus.BufferLength, c.rate / 1000 * 1050);
    }
}

TEST(ChorusLengths, TickLengthsFollowTheTempo) {
    Fixture f;
    f.chorus.SetTimeUnit(1);
    f.chorus.SetLengthR(12.0f);
    EXPECT_EQ(f.chorus.LineLengthR, 2200);
    f.chorus.SetTempo(60.0f);
    EXPECT_EQ(f.chorus.LineLengthR, 4400);
}

TEST(ChorusSettings, FeedbackAndCrossAreClamped) {
    TDSPXChorus chorus;
    chorus.SetFeedbackL(1.5);
    chorus.SetFeedbackR(-7.0);
    chorus.SetCrossLR(2.0);
    chorus.SetCrossRL(-0.25);
    EXPECT_EQ(chorus.FeedbackL, 1.0);
    EXPECT_EQ(chorus.FeedbackR, -1.0);
    EXPECT_EQ(chorus.CrossLR, 1.0);
    EXPECT_EQ(chorus.CrossRL, -0.25);
}

// With the LFO amplitudes at 0 every tap sits at the base delay: the chorus is a fixed delay.
TEST(ChorusResponse, WithoutModulationIsAFixedDelay) {
    for (int rate : test::kRates) {
        SCOPED_TRACE(rate);
        Fixture f(rate);
        f.chorus.SetSizeL(2.0f);
        f.chorus.SetSizeR(3.0f);
        const std::size_t dl = std::size_t(rate / 1000 * 2), dr = std::size_t(rate / 1000 * 3);
        const StereoSignal s = f.impulseResponse(std::size_t(rate / 1000 * 20), 1.0, -0.5);
        for (std::size_t n = 0; n < s.size(); ++n) {
            EXPECT_NEAR(s.left[n], n == dl ? 1.0 : 0.0, 1e-12) << n;
            EXPECT_NEAR(s.right[n], n == dr ? -0.5 : 0.0, 1e-12) << n;
        }
    }
}

// While the rack plays, a changed size moves the taps gradually: a tone through a size swept
// from 5 to 25 ms in 1 ms steps bends instead of jumping (no sample-to-sample step beyond 2.5
// times the tone's), and once the taps stand still the echo is the plain delay again.
TEST(ChorusResponse, ASizeChangedWhileTheRackPlaysGlidesToTheNewDelay) {
    Fixture f;
    f.chorus.SetSizeL(5.0f);
    f.chorus.RackPlaying = true;
    StereoSignal s(44 * 2000);
    for (std::size_t n = 0; n < s.size(); ++n)
        s.left[n] = 0.25 * std::sin(2.0 * M_PI * 440.0 * double(n) / 44100.0);
    const StereoSignal input = s;
    double toneStep = 0.0;
    for (std::size_t n = 1; n < 4410; ++n)
        toneStep = std::max(toneStep, std::fabs(input.left[n] - input.left[n - 1]));
    for (std::size_t block = 0; block * 44 < s.size(); ++block) {
        if (block >= 100 && block <= 120)
            f.chorus.SetSizeL(float(5 + (block - 100)));
        f.chorus.ProcessStereo(s.left.data() + 44 * block, s.right.data() + 44 * block);
    }
    for (std::size_t n = 441; n < s.size(); ++n)
        ASSERT_LE(std::fabs(s.left[n] - s.left[n - 1]), 2.5 * toneStep) << n;
    EXPECT_EQ(f.chorus.SizeNowL, f.chorus.SizeSamplesL);
    for (std::size_t n = s.size() - 4410; n < s.size(); ++n)
        ASSERT_NEAR(s.left[n], input.left[n - 25 * 44], 1e-12) << n;
}

// The line's length only bounds the taps: swept from 50 down to 10 ms and back under a tone
// while the taps stay within it, it moves nothing the taps read (no sample-to-sample step beyond
// 2.5 times the tone's), and the output is the plain delay throughout.
TEST(ChorusResponse, ALengthChangedUnderTheTapsMovesNothingTheyRead) {
    Fixture f;
    f.chorus.SetSizeL(5.0f); // 220 samples, taken at once: the rack starts playing below
    StereoSignal s(44 * 1000);
    for (std::size_t n = 0; n < s.size(); ++n)
        s.left[n] = 0.25 * std::sin(2.0 * M_PI * 440.0 * double(n) / 44100.0);
    const StereoSignal input = s;
    for (std::size_t block = 0; block * 44 < s.size(); ++block) {
        if (block >= 100 && block < 180)
            f.chorus.SetLengthL(float(block < 140 ? 50 - (block - 100) : 10 + (block - 140)));
        f.chorus.ProcessStereo(s.left.data() + 44 * block, s.right.data() + 44 * block);
        f.chorus.RackPlaying = true;
    }
    for (std::size_t n = 220; n < s.size(); ++n)
        ASSERT_NEAR(s.left[n], input.left[n - 220], 1e-12) << n;
}

TEST(ChorusResponse, ABaseDelayOfZeroReadsOneLineLengthBack) {
    Fixture f;
    f.chorus.SetLengthL(3.0f); // 132 samples
    const StereoSignal s = f.impulseResponse(440);
    EXPECT_NEAR(s.left[132], 1.0, 1e-12);
    EXPECT_NEAR(s.left[264], 0.0, 1e-12);
}

TEST(ChorusResponse, OutputIsTheAverageOfTheTwoTaps) {
    Fixture f;
    f.holdTap(0, 1.0); // 1.25 ms: 55 samples
    f.holdTap(1, 2.0); // 2.5 ms: 110 samples
    f.chorus.SetSizeL(1.0f);
    const StereoSignal s = f.impulseResponse(440);
    for (std::size_t n = 0; n < s.size(); ++n)
        EXPECT_NEAR(s.left[n], n == 99 || n == 154 ? 0.5 : 0.0, 1e-12) << n;
}

// Left impulse with feedback a, b and cross-feed c (left into right), e (right into left): the
// lines follow LineL = wL + e wR, LineR = wR + c wL with wL = a wetL + inL, wR = b wetR + inR.
TEST(ChorusResponse, FeedbackAndCrossFeedRecirculateAsTheLinesSay) {
    const double a = 0.5, b = 0.25, c = 0.3, e = 0.2;
    Fixture f;
    f.chorus.SetSizeL(2.0f);
    f.chorus.SetSizeR(2.0f);
    f.chorus.SetFeedbackL(a);
    f.chorus.SetFeedbackR(b);
    f.chorus.SetCrossLR(c);
    f.chorus.SetCrossRL(e);
    const StereoSignal s = f.impulseResponse(4 * 88);
    // Wet outputs at one, two and three base delays.
    const double wetL1 = 1.0, wetR1 = c;
    const double wetL2 = a * wetL1 + e * (b * wetR1), wetR2 = b * wetR1 + c * (a * wetL1);
    const double wetL3 = a * wetL2 + e * (b * wetR2), wetR3 = b * wetR2 + c * (a * wetL2);
    const double expectedL[4] = {0.0, wetL1, wetL2, wetL3};
    const double expectedR[4] = {0.0, wetR1, wetR2, wetR3};
    for (std::size_t n = 0; n < s.size(); ++n) {
        const bool echo = n % 88 == 0 && n < 4 * 88;
        EXPECT_NEAR(s.left[n], echo ? expectedL[n / 88] : 0.0, 1e-12) << n;
        EXPECT_NEAR(s.right[n], echo ? expectedR[n / 88] : 0.0, 1e-12) << n;
    }
}

// A ramp input turns the delay into something one can read off the output: linear
// interpolation of a straight line is exact, so out[n] = slope * (n - delay(n)).
TEST(ChorusResponse, TapDelayRampsAcrossTheBlockWhereTheLfoMoves) {
    Fixture f;
    const int m = 44;
    f.chorus.SetSizeL(1.0f);
    for (int tap : {0, 1}) {
        f.chorus.Lfo[tap].SetWave(kSquareWave);
        f.chorus.Lfo[tap].SetFrequency(50.0); // sides change after 100 steps
        f.chorus.Lfo[tap].SetAmplitude(2.0);  // 2.5 ms, then 1.5 ms
    }
    const double slope = 1e-4;
    StereoSignal s(std::size_t(m * 110));
    for (std::size_t n = 0; n < s.size(); ++n)
        s.left[n] = slope * double(n);
    test::runBlocks(f.chorus, s);
    auto delayAt = [&](std::size_t n) { return double(n) - s.left[n] / slope; };
    // Block 99 is the first to see the square's second half: 154 samples ramp to 110.
    for (int j = 0; j < m; ++j) {
        EXPECT_NEAR(delayAt(std::size_t(98 * m + j)), 154.0, 1e-6);
        EXPECT_NEAR(delayAt(std::size_t(99 * m + j)), 154.0 - (j + 1), 1e-6) << j;
        EXPECT_NEAR(delayAt(std::size_t(100 * m + j)), 110.0, 1e-6);
    }
}

// The very first block primes the LFOs, so it starts at their value instead of ramping from 0.
TEST(ChorusResponse, FirstBlockStartsAtTheLfoValue) {
    Fixture f;
    f.holdTap(0, 0.4); // 0.5 ms: 22 samples
    f.holdTap(1, 0.4);
    const double slope = 1e-4;
    StereoSignal s(44);
    for (std::size_t n = 0; n < s.size(); ++n)
        s.left[n] = slope * double(n);
    test::runBlocks(f.chorus, s);
    for (std::size_t n = 22; n < 44; ++n)
        EXPECT_NEAR(double(n) - s.left[n] / slope, 22.0, 1e-6) << n;
}

TEST(ChorusResponse, NegligibleDryIsLeftOut) {
    Fixture f;
    f.chorus.SetSizeL(1.0f);
    f.chorus.SetMix(1.0 - 0.00005); // DryLeft 0.00005
    ASSERT_TRUE(f.chorus.DryNegligible);
    StereoSignal s(88);
    std::fill(s.left.begin(), s.left.end(), 1.0);
    test::runBlocks(f.chorus, s);
    for (int n = 0; n < 44; ++n)
        EXPECT_EQ(s.left[std::size_t(n)], 0.0) << n; // nothing has come out of the line yet
}

TEST(ChorusLifecycle, DisablingClearsTheLinesAndRestartKeepsThem) {
    Fixture f;
    f.chorus.SetSizeL(2.0f);
    StereoSignal first(44);
    first.left[0] = 1.0;
    test::runBlocks(f.chorus, first);
    f.chorus.Restart();
    StereoSignal second(88);
    test::runBlocks(f.chorus, second);
    EXPECT_NEAR(second.left[44], 1.0, 1e-12); // the echo survives a restart

    StereoSignal third(44);
    third.left[0] = 1.0;
    test::runBlocks(f.chorus, third);
    f.chorus.SetEnabled(false);
    f.chorus.SetEnabled(true);
    StereoSignal fourth(88);
    test::runBlocks(f.chorus, fourth);
    EXPECT_EQ(test::peakOf(fourth.left), 0.0);
}

TEST(ChorusLifecycle, RestartPutsTheLfosBackToTheirStart) {
    TDSPXChorus chorus;
    TDSPOscillator& lfo = chorus.GetLfo(2);
    lfo.SetWave(36);
    lfo.SetFrequency(77.0);
    chorus.Restart();
    lfo.Process();
    const double first = lfo.Out;
    for (int i = 0; i < 50; ++i)
        lfo.Process();
    chorus.Restart();
    lfo.Process();
    EXPECT_EQ(lfo.Out, first);
    EXPECT_EQ(&chorus.GetLfo(9), &chorus.Lfo[3]);
}

// A loop whose feedback and cross-feed add up to a gain near 2 stays bounded.
TEST(ChorusRobustness, RunawayLoopsStayBounded) {
    Fixture f;
    f.chorus.SetLengthL(1.0f);
    f.chorus.SetLengthR(1.0f);
    f.chorus.SetFeedbackL(1.0);
    f.chorus.SetFeedbackR(1.0);
    f.chorus.SetCrossLR(1.0);
    f.chorus.SetCrossRL(1.0);
    StereoSignal s = test::makeInput(test::InputKind::FullScale, 44100, 3);
    test::runBlocks(f.chorus, s);
    EXPECT_TRUE(test::allFinite(s.left) && test::allFinite(s.right));
    EXPECT_LE(test::peakOf(s.left), 32.0 + 1e-9);

    StereoSignal bad(440);
    bad.left[3] = std::nan("");
    test::runBlocks(f.chorus, bad);
    StereoSignal after(4400);
    test::runBlocks(f.chorus, after);
    EXPECT_TRUE(test::allFinite(after.left) && test::allFinite(after.right));
}

void randomise(TDSPXChorus& chorus, test::RandomSettings& random) {
    test::randomiseOutputStage(chorus, random);
    chorus.SetTimeUnit(std::uint8_t(random.integer(0, 1)));
    chorus.SetTempo(float(random.between(20.0, 300.0)));
    chorus.SetLengthL(random.between(1.0, 1024.0));
    chorus.SetLengthR(random.between(1.0, 1024.0));
    chorus.SetSizeL(random.between(0.0, 51.2));
    chorus.SetSizeR(random.between(0.0, 51.2));
    chorus.SetFeedbackL(random.between(-2.0, 2.0));
    chorus.SetFeedbackR(random.between(-2.0, 2.0));
    chorus.SetCrossLR(random.between(-2.0, 2.0));
    chorus.SetCrossRL(random.between(-2.0, 2.0));
    for (TDSPOscillator& lfo : chorus.Lfo)
        test::randomiseLfo(lfo, random);
}

TEST(ChorusRobustness, RandomSettingsGiveFiniteOutput) {
    test::sweepRandomSettings<TDSPXChorus>(randomise, 1);
}

TEST(ChorusRobustness, RateChangesAndEnableCyclesMidStream) {
    test::sweepRateChanges<TDSPXChorus>(randomise, 99);
}

// Random settings whose LFOs repeat from instance to instance: the noise waves draw from one
// generator per thread, so two instances side by side would not hear the same noise.
void randomiseRepeatable(TDSPXChorus& chorus, test::RandomSettings& random) {
    constexpr int kNoiseWaves[] = {28, 29, 31, 43, 44};
    constexpr int kSineWave = 6;
    randomise(chorus, random);
    for (TDSPOscillator& lfo : chorus.Lfo) {
        const int wave = random.integer(0, 127);
        lfo.SetWave(std::ranges::find(kNoiseWaves, wave) != std::end(kNoiseWaves) ? kSineWave
                                                                                  : wave);
    }
}

// The taps run side by side give the results of the taps run one at a time, bit for bit: over
// random settings (taps beyond short lines and negative delays, which the side-by-side kernel
// hands back sample by sample), settings changed while the rack plays, and a NaN input.
TEST(ChorusTaps, SideBySideGiveTheOneAtATimeResultsBitForBit) {
    for (std::uint32_t seed = 0; seed < 24; ++seed) {
        SCOPED_TRACE(seed);
        test::RandomSettings randomA(seed), randomB(seed);
        TDSPRateInfo info = MakeRateInfo(44100, 44);
        TDSPXChorus sideBySide, oneAtATime;
        oneAtATime.VectorTaps = false;
        sideBySide.SetRateInfo(&info);
        oneAtATime.SetRateInfo(&info);
        for (int round = 0; round < 4; ++round) {
            randomiseRepeatable(sideBySide, randomA);
            randomiseRepeatable(oneAtATime, randomB);
            sideBySide.RackPlaying = oneAtATime.RackPlaying = round > 0;
            StereoSignal a =
                test::makeInput(test::InputKind::Noise, 4400, seed + 100U * std::uint32_t(round));
            if (round == 3)
                a.left[1000] = std::nan("");
            StereoSignal b = a;
            test::runBlocks(sideBySide, a);
            test::runBlocks(oneAtATime, b);
            for (std::size_t n = 0; n < a.size(); ++n) {
                ASSERT_EQ(std::bit_cast<std::uint64_t>(a.left[n]),
                          std::bit_cast<std::uint64_t>(b.left[n]))
                    << "round " << round << ", sample " << n;
                ASSERT_EQ(std::bit_cast<std::uint64_t>(a.right[n]),
                          std::bit_cast<std::uint64_t>(b.right[n]))
                    << "round " << round << ", sample " << n;
            }
        }
    }
}

// Taps whose delays sweep to and fro across one block's length, with feedback and cross-feed:
// some blocks' taps read only entries older than the block (the side-by-side kernel then reads
// them all ahead of the block's writes, four samples at a time), others read entries the block
// itself has just written. Either way the results are the one-at-a-time ones, bit for bit: at a
// rate whose blocks are a multiple of four samples and at one whose blocks are not, over more
// than a whole ring, so that the reads also cross the ring's end.
TEST(ChorusTaps, DelaysAroundOneBlockReadTheEntriesInOrder) {
    for (const auto& [rate, size] : {std::pair{44100, 0.5}, std::pair{44100, 1.0},
                                     std::pair{44100, 1.1}, std::pair{44100, 2.0},
                                     std::pair{22050, 1.1}, std::pair{11025, 2.0}}) {
        SCOPED_TRACE(testing::Message() << rate << " Hz, size " << size);
        Fixture sideBySide(rate), oneAtATime(rate);
        oneAtATime.chorus.VectorTaps = false;
        for (Fixture* f : {&sideBySide, &oneAtATime}) {
            f->chorus.SetSizeL(size);
            f->chorus.SetSizeR(size + 0.05);
            f->chorus.SetFeedbackL(0.6);
            f->chorus.SetFeedbackR(-0.4);
            f->chorus.SetCrossRL(0.3);
            for (int i = 0; i < 4; ++i) {
                f->chorus.Lfo[i].SetWave(6); // sine
                f->chorus.Lfo[i].SetFrequency(20.0 + 7.0 * i);
                f->chorus.Lfo[i].SetAmplitude(0.4);
            }
        }
        // Each line's ring holds a little over a second.
        StereoSignal a = test::makeInput(test::InputKind::Noise, std::size_t(rate) * 11 / 10, 7);
        StereoSignal b = a;
        test::runBlocks(sideBySide.chorus, a);
        test::runBlocks(oneAtATime.chorus, b);
        for (std::size_t n = 0; n < a.size(); ++n) {
            ASSERT_EQ(std::bit_cast<std::uint64_t>(a.left[n]),
                      std::bit_cast<std::uint64_t>(b.left[n]))
                << "sample " << n;
            ASSERT_EQ(std::bit_cast<std::uint64_t>(a.right[n]),
                      std::bit_cast<std::uint64_t>(b.right[n]))
                << "sample " << n;
        }
    }
}

} // namespace
} // namespace brindle
