#include "effects/Delay.h"
#include "effects/FeedbackLimit.h"

#include "EffectHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace brindle {
namespace {

using test::kRates;

constexpr double kNoise = 1e-12; // what DenormalNoise may add along the way

class DelayTest : public testing::Test {
protected:
    // Wet gains 1 and no dry path unless a test changes them.
    void prepare(int rate) {
        info = MakeRateInfo(rate, rate / 1000);
        delay = std::make_unique<TDSPXDelay>();
        delay->SetRateInfo(&info);
        test::setWetOnly(*delay);
    }

    TDSPRateInfo info{};
    std::unique_ptr<TDSPXDelay> delay;
};

// Lengths in samples from ticks (120 BPM: 4.1666665 ms per tick) or milliseconds.
TEST_F(DelayTest, LineLengthsFromTicksAndMilliseconds) {
    struct Case {
        int rate;
        std::uint8_t timeUnit;
        float tempo;
        std::int32_t length, samples, maxDelayMs;
    };
    const Case cases[] = {
        {44100, 1, 120.0f, 100, 18333, 416},    // nearest(100 * 4.1666665 * 44)
        {44100, 1, 120.0f, 1, 183, 4},          // nearest(183.33)
        {44100, 1, 120.0f, 0, 1, 0},            // a one-sample line
        {48000, 1, 120.0f, 90, 18000, 375},     // 90 ticks = 375 ms
        {96000, 1, 90.0f, 100, 53333, 555},     // 5.5555553 ms per tick
        {44100, 0, 120.0f, 5000, 180399, 4099}, // cut to 44 * 4100 - 1
        {44100, 0, 120.0f, 250, 11000, 250},
        {96000, 0, 120.0f, 2048, 196608, 2048},
        {44100, 0, 120.0f, -5, 1, 0},
    };
    for (const Case& c : cases) {
        prepare(c.rate);
        delay->SetTimeUnit(c.timeUnit);
        delay->SetTempo(c.tempo);
        delay->SetLengthL(c.length);
        delay->SetLengthR(0);
        EXPECT_EQ(delay->DelayL, c.samples) << c.rate << " Hz, length " << c.length;
        EXPECT_EQ(delay->MaxDelayMs, c.maxDelayMs) << c.rate << " Hz, length " << c.length;
    }
}

TEST_F(DelayTest, TempoChangeRecomputesTickLengths) {
    prepare(44100);
    delay->SetLengthL(100);
    EXPECT_EQ(delay->DelayL, 18333);
    delay->SetTempo(60.0f);
    EXPECT_EQ(delay->DelayL, 36667);
    delay->SetTimeUnit(0);
    EXPECT_EQ(delay->DelayL, 4400);
}

// A sine of `frequency` Hz at `amplitude`, `length` samples at 44.1 kHz, on both channels.
test::StereoSignal tone(std::size_t length, double frequency, double amplitude) {
    test::StereoSignal signal(length);
    for (std::size_t i = 0; i < length; ++i)
        signal.left[i] = signal.right[i] =
            amplitude * std::sin(2.0 * M_PI * frequency * double(i) / 44100.0);
    return signal;
}

double largestStep(const std::vector<double>& x, std::size_t from, std::size_t to) {
    double step = 0.0;
    for (std::size_t i = from + 1; i < to; ++i)
        step = std::max(step, std::fabs(x[i] - x[i - 1]));
    return step;
}

// A length set while audio runs moves the read point there gradually; once there, an impulse
// echoes exactly that many samples late again, as from a line that always had the length.
TEST_F(DelayTest, ALengthChangedWhileAudioRunsGlidesAndThenEchoesExactly) {
    prepare(44100);
    delay->SetTimeUnit(0);
    delay->SetFeedbackL(0.5f);
    delay->SetFeedbackR(0.5f);
    delay->SetLengthL(10); // 440 samples, set before the first block: at once
    const std::size_t change = 4400, impulse = change + 22000, block = 44;
    test::StereoSignal signal = test::makeInput(test::InputKind::Noise, impulse + 2200, 3);
    std::fill(signal.left.begin() + change, signal.left.end(), 0.0);
    std::fill(signal.right.begin() + change, signal.right.end(), 0.0);
    signal.left[impulse] = 1.0;
    const test::StereoSignal input = signal;
    for (std::size_t start = 0; start + block <= signal.size(); start += block) {
        if (start == change)
            delay->SetLengthL(5); // 220 samples
        delay->ProcessStereo(signal.left.data() + start, signal.right.data() + start);
    }
    for (std::size_t i = 440; i < 880; ++i)
        ASSERT_NEAR(signal.left[i], 0.5 * input.left[i - 440], kNoise) << i;
    EXPECT_EQ(delay->ReadingL, 220.0);
    for (std::size_t i = impulse - 200; i < signal.size(); ++i) {
        const std::size_t late = i - impulse;
        const bool echo = i > impulse && late % 220 == 0;
        const double expected = echo ? std::pow(0.5, double(late / 220)) : 0.0;
        ASSERT_NEAR(signal.left[i], expected, 1e-9) << i;
    }
}

// A delay time swept under a tone (100 to 150 ms over 2 s, a millisecond at a time) bends the
// echo's pitch instead of jumping: no sample-to-sample step beyond 2.5 times the tone's own.
TEST_F(DelayTest, ASweptDelayTimeBendsTheEchoWithoutSteps) {
    prepare(44100);
    delay->SetTimeUnit(0);
    delay->SetFeedbackL(0.5f);
    delay->SetFeedbackR(0.5f);
    delay->SetLengthL(100);
    delay->SetLengthR(100);
    test::StereoSignal signal = tone(44 * 3000, 440.0, 0.25); // whole blocks
    const double toneStep = largestStep(signal.left, 0, 4410);
    const std::size_t block = 44;
    for (std::size_t start = 0, b = 0; start + block <= signal.size(); start += block, ++b) {
        const std::int32_t ms = std::min<std::int32_t>(150, 100 + std::int32_t(b / 40));
        delay->SetLengthL(ms);
        delay->SetLengthR(ms);
        delay->ProcessStereo(signal.left.data() + start, signal.right.data() + start);
    }
    for (std::size_t at = 4410; at + 441 <= signal.size(); at += 441)
        ASSERT_LT(largestStep(signal.left, at, at + 441), 2.5 * toneStep) << at;
    EXPECT_EQ(delay->DelayL, 6600);
}

// Feedback and cross-feed swept by a 4 Hz sine under a tone, set once per block as the
// modulation matrix does: while the rack plays each gain moves across the block instead of
// stepping at its start, so the stepping's sidebands stay far below the tone (stepped: -60 dBc,
// gliding about -100 dBc).
TEST_F(DelayTest, ModulatedFeedbackGlidesAcrossTheBlock) {
    prepare(44100);
    delay->SetTimeUnit(0);
    delay->SetLengthL(10);
    delay->SetLengthR(13);
    test::StereoSignal signal = tone(44 * 1000, 440.0, 0.25);
    for (std::size_t b = 0; b < 1000; ++b) {
        const double sweep = std::sin(test::kTwoPi * 4.0 * double(b) / 1000.0);
        delay->SetFeedbackL(float(0.5 + 0.4 * sweep));
        delay->SetFeedbackR(float(0.5 - 0.4 * sweep));
        delay->SetCrossLR(0.3 + 0.3 * sweep);
        delay->SetCrossRL(0.3 - 0.3 * sweep);
        delay->ProcessStereo(signal.left.data() + 44 * b, signal.right.data() + 44 * b);
        delay->RackPlaying = true;
    }
    const double left = test::steppingSidebands(signal.left, 4410, 32768, 440.0, 44100.0, 44);
    const double right = test::steppingSidebands(signal.right, 4410, 32768, 440.0, 44100.0, 44);
    RecordProperty("stepping_sidebands_dBc", std::to_string(std::max(left, right)));
    EXPECT_LT(left, -80.0);
    EXPECT_LT(right, -80.0);
}

// An impulse comes back every DelayL samples, each echo scaled once more by the feedback gain.
TEST_F(DelayTest, ImpulseEchoesAtTheLineLengthWithFeedbackGains) {
    for (int rate : kRates) {
        prepare(rate);
        delay->SetTimeUnit(0);
        delay->SetLengthL(30);
        delay->SetLengthR(12);
        delay->SetFeedbackL(0.5f);
        delay->SetFeedbackR(-0.25f);
        const std::size_t D = std::size_t(rate / 1000) * 30, DR = std::size_t(rate / 1000) * 12;
        test::StereoSignal signal(D * 4 + 1000);
        signal.left[0] = 1.0;
        signal.right[0] = 1.0;
        test::runBlocks(*delay, signal);
        for (std::size_t i = 1; i < D * 4; ++i) {
            const double expectedL = i % D == 0 ? std::pow(0.5, double(i / D)) : 0.0;
            const double expectedR = i % DR == 0 ? std::pow(-0.25, double(i / DR)) : 0.0;
            ASSERT_NEAR(signal.left[i], expectedL, kNoise) << rate << " Hz, sample " << i;
            ASSERT_NEAR(signal.right[i], expectedR, kNoise) << rate << " Hz, sample " << i;
        }
    }
}

// Cross-feed with no own feedback on the right: every left echo is also written into the right
// line, so with the right line half as long the echoes alternate left, right, left ...
TEST_F(DelayTest, CrossFeedPingPongs) {
    prepare(44100);
    delay->SetTimeUnit(0);
    delay->SetLengthL(100);
    delay->SetLengthR(50);
    delay->SetFeedbackL(0.6f);
    delay->SetFeedbackR(0.0f);
    delay->SetCrossLR(1.0);
    const std::size_t D = 4400, half = 2200;
    test::StereoSignal signal(D * 4 + 44);
    signal.left[0] = 1.0;
    test::runBlocks(*delay, signal);
    const double a = double(0.6f);
    for (std::size_t i = 1; i < D * 4; ++i) {
        const double expectedL = i % D == 0 ? std::pow(a, double(i / D)) : 0.0;
        const double expectedR =
            i >= half && (i - half) % D == 0 ? std::pow(a, double((i - half) / D + 1)) : 0.0;
        ASSERT_NEAR(signal.left[i], expectedL, kNoise) << "sample " << i;
        ASSERT_NEAR(signal.right[i], expectedR, kNoise) << "sample " << i;
    }
}

TEST_F(DelayTest, RightToLeftCrossFeed) {
    prepare(48000);
    delay->SetTimeUnit(0);
    delay->SetLengthL(20);
    delay->SetLengthR(20);
    delay->SetFeedbackL(0.0f);
    delay->SetFeedbackR(0.5f);
    delay->SetCrossRL(0.5);
    const std::size_t D = 960;
    test::StereoSignal signal(D * 3 + 48);
    signal.right[0] = 1.0;
    test::runBlocks(*delay, signal);
    // Right: 0.5, 0.25 ...; left gets a quarter of each right feed (0.5 * 0.5), only once.
    EXPECT_NEAR(signal.right[D], 0.5, kNoise);
    EXPECT_NEAR(signal.right[2 * D], 0.25, kNoise);
    EXPECT_NEAR(signal.left[D], 0.25, kNoise);
    EXPECT_NEAR(signal.left[2 * D], 0.125, kNoise);
}

TEST_F(DelayTest, WithoutFeedbackOnlyTheDryPathRemains) {
    prepare(44100);
    delay->SetMix(0.5);
    delay->SetDry(1.5);
    delay->SetFeedbackL(0.0f);
    delay->SetCrossRL(0.0);
    delay->SetLengthL(1);
    test::StereoSignal signal = test::makeInput(test::InputKind::Noise, 4400, 5);
    const test::StereoSignal input = signal;
    test::runBlocks(*delay, signal);
    for (std::size_t i = 0; i < signal.size(); ++i)
        ASSERT_NEAR(signal.left[i], input.left[i] * 0.75, kNoise) << i;
}

// With the feedback filter on, the first echo is the filter's impulse response, scaled by the
// feedback gain: the filter works on the line input, block after block.
TEST_F(DelayTest, FeedbackFilterShapesTheEchoes) {
    prepare(44100);
    delay->SetTimeUnit(0);
    delay->SetLengthL(50);
    delay->SetFeedbackL(0.8f);
    delay->FilterL.SetType(2); // "BW LP2"
    delay->FilterL.Filter()->SetCutoff(2000.0);
    delay->SetFilterLOn(true);

    TDSPMultiFilter reference;
    reference.SetRateInfo(&info);
    reference.SetType(2);
    reference.Filter()->SetCutoff(2000.0);
    std::vector<double> response(2200, 0.0);
    response[0] = double(0.8f);
    for (std::size_t start = 0; start < response.size(); start += 44)
        reference.ProcessBlock(response.data() + start);

    test::StereoSignal signal(2200 + 2200);
    signal.left[0] = 1.0;
    test::runBlocks(*delay, signal);
    for (std::size_t k = 0; k < 2200; ++k)
        ASSERT_NEAR(signal.left[2200 + k], response[k], 1e-9) << k;
}

TEST_F(DelayTest, EnableCycleClearsTheLines) {
    prepare(44100);
    delay->SetTimeUnit(0);
    delay->SetLengthL(10);
    delay->SetFeedbackL(0.9f);
    test::StereoSignal signal(440);
    signal.left[0] = 1.0;
    test::runBlocks(*delay, signal);
    delay->SetEnabled(false);
    delay->SetEnabled(true);
    test::StereoSignal after(880);
    test::runBlocks(*delay, after);
    EXPECT_LT(test::peakOf(after.left), kNoise);
}

// Feedback gains above 1 are accepted and the echoes grow, but the line saturates far above
// full scale instead of overflowing.
TEST_F(DelayTest, RunawayFeedbackStaysFinite) {
    prepare(44100);
    delay->SetTimeUnit(0);
    delay->SetLengthL(0);
    delay->SetFeedbackL(3.0f);
    delay->SetFeedbackR(-1e30f);
    test::StereoSignal signal = test::makeInput(test::InputKind::FullScale, 44100, 1);
    test::runBlocks(*delay, signal);
    EXPECT_TRUE(test::allFinite(signal.left) && test::allFinite(signal.right));
    // The loop rings above full scale but its saturation holds it below +6 dBFS.
    EXPECT_GT(test::peakOf(signal.left), 1.0);
    EXPECT_LE(test::peakOf(signal.left), kLoopCeiling);
    EXPECT_LE(test::peakOf(signal.right), kLoopCeiling);
}

TEST_F(DelayTest, NonFiniteGainsCountAsZero) {
    prepare(44100);
    delay->SetFeedbackL(NAN);
    delay->SetCrossLR(INFINITY);
    EXPECT_EQ(delay->FeedbackL, 0.0);
    EXPECT_EQ(delay->CrossLR, 0.0);
}

// Lines are allocated in the first block after a rate change, sized for 4100 ms.
TEST_F(DelayTest, LinesAppearInTheFirstBlockAfterARateChange) {
    prepare(44100);
    EXPECT_EQ(delay->LineL, nullptr);
    test::StereoSignal signal(44);
    test::runBlocks(*delay, signal);
    EXPECT_NE(delay->LineL, nullptr);
    TDSPRateInfo other = MakeRateInfo(96000, 96);
    delay->SetRateInfo(&other);
    EXPECT_EQ(delay->LineL, nullptr);
    EXPECT_EQ(delay->BufferLength, 96 * 4100);
    test::StereoSignal more(96);
    test::runBlocks(*delay, more);
    EXPECT_NE(delay->LineR, nullptr);
}

TEST(Delay, RandomSettingsKeepTheOutputFinite) {
    test::sweepRandomSettings<TDSPXDelay>(23, 4,
                                          [](TDSPXDelay& delay, test::RandomSettings& random) {
                                              delay.SetTimeUnit(std::uint8_t(random.integer(0, 1)));
                                              delay.SetTempo(float(random.between(20.0, 300.0)));
                                              delay.SetLengthL(random.integer(-10, 5000));
                                              delay.SetLengthR(random.integer(0, 2048));
                                              delay.SetFeedbackL(float(random.between(-2.0, 2.0)));
                                              delay.SetFeedbackR(float(random.between(-2.0, 2.0)));
                                              delay.SetCrossLR(random.between(-2.0, 2.0));
                                              delay.SetCrossRL(random.between(-2.0, 2.0));
                                              delay.SetFilterLOn(random.flag());
                                              delay.SetFilterROn(random.flag());
                                              delay.FilterL.SetType(random.integer(0, 50));
                                              delay.FilterR.SetType(random.integer(0, 50));
                                          });
}

} // namespace
} // namespace brindle
