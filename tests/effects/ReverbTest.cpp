/*
 * Checks the reverb unit by driving it block by block at a rate of one block per millisecond (44,
 * 48 or 96 samples) and reading its outputs, its tuned line lengths and the per-block buffer its
 * combs receive. The fixture builds a fresh unit for each case on a rate record held in the
 * fixture, sets the output to wet only with damping off, then sets type and room size, which fix
 * the comb and all-pass lengths. Tests cover tuning, setter clamps and derived values, decay and
 * onset timing, the pre-delay and input filters, freezing after long silence, when lines are
 * allocated, and finite output under random and extreme settings.
 */
#include "effects/Reverb.h"

#include "EffectHarness.h"

#include <gtest/gtest.h>

#include <memory>

namespace brindle {
namespace {

using test::kRates;
using Lengths16 = std::array<std::int32_t, 16>;
using Lengths8 = std::array<std::int32_t, 8>;

class ReverbTest : public testing::Test {
protected:
    // Wet gains 1, no dry path, no damping.
    void prepare(int rate, int type = 2, double roomSize = 64.0) {
        // The block is rate / 1000 samples: 44 at 44100, 48 at 48000, 96 at 96000.
        info = MakeRateInfo(rate, rate / 1000);
        // A new unit for every call, so no tail or tuning from an earlier case in a loop carries
        // over.
        reverb = std::make_unique<TDSPReverbX>();
        reverb->SetRateInfo(&info);
        test::setWetOnly(*reverb);
        reverb->SetDamp(127.0);
        reverb->SetReverbType(type);
        reverb->SetRoomSize(roomSize);
    }
    // Impulse response of the given length, left and right.
    test::StereoSignal impulseResponse(std::size_t length) {
        // An impulse at sample 0 on both channels; the harness processes the signal in place, so
        // what comes back is the impulse response.
        test::StereoSignal signal(length);
        signal.left[0] = 1.0;
        signal.right[0] = 1.0;
        test::runBlocks(*reverb, signal);
        return signal;
    }

    // Kept in the fixture so the address handed to SetRateInfo stays valid for as long as the unit
    // built on it.
    TDSPRateInfo info{};
    std::unique_ptr<TDSPReverbX> reverb;
};

// The right channel's lines are 23 samples longer from comb 9 and stage 5 on; comb 8 and stage 4
// keep the left lengths.
TEST_F(ReverbTest, TunedLineLengths) {
    // Sixteen combs, left 0..7 and right 8..15, and eight all-passes, left 0..3 and right 4..7.
    // Example from the first case: comb 1 is 1188 and comb 9 is 1211, and stage 1 is 341 and stage
    // 5 is 364, so each differs by 23.
    struct Case {
        int rate, type;
        double roomSize;
        Lengths16 combs;
        Lengths8 allpasses;
    };
    const Case cases[] = {
        {44100,
         2,
         64.0,
         {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617, 1116, 1211, 1300, 1379, 1445, 1514, 1580,
          1640},
         {225, 341, 441, 556, 225, 364, 464, 579}},
        {44100,
         2,
         0.0, // counts as 64
         {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617, 1116, 1211, 1300, 1379, 1445, 1514, 1580,
          1640},
         {225, 341, 441, 556, 225, 364, 464, 579}},
        {48000,
         6,
         96.0, // room size 10
         {9904, 9795, 9687, 9578, 9469, 9578, 9687, 9795, 9904, 9820, 9712, 9603, 9494, 9603, 9712,
          9820},
         {2176, 1893, 2176, 2459, 2176, 1918, 2201, 2484}},
        {44100,
         5,
         1.0, // room size 10^(-63/64) = 0.1037
         {63, 373, 58, 160, 56, 259, 103, 310, 63, 396, 81, 183, 79, 282, 126, 333},
         {51, 154, 49, 106, 51, 177, 72, 129}},
        {44100,
         1,
         1.0,
         {372, 352, 369, 409, 336, 228, 310, 41, 372, 375, 392, 432, 359, 251, 333, 64},
         {94, 114, 71, 20, 94, 137, 94, 43}},
    };
    for (const Case& c : cases) {
        prepare(c.rate, c.type, c.roomSize);
        SCOPED_TRACE(testing::Message()
                     << c.rate << " Hz, type " << c.type << ", room " << c.roomSize);
        // Whole arrays are compared, so every length and its channel position must match.
        EXPECT_EQ(reverb->CombLength, c.combs);
        EXPECT_EQ(reverb->AllpassLength, c.allpasses);
    }
}

TEST_F(ReverbTest, ShortestLinesAreTenSamples) {
    prepare(44100, 1, 64.0);
    // Writing the field directly skips SetRoomSize and its clamp, so the re-tune below works from
    // a room far smaller than any setter allows and the lengths reach their floor.
    reverb->RoomSize = 0.001; // as after a tiny room
    reverb->SetReverbType(1);
    for (std::int32_t length : reverb->CombLength)
        EXPECT_GE(length, 10);
    EXPECT_EQ(reverb->CombLength[0], 10);
    EXPECT_EQ(reverb->AllpassLength[0], 10);
}

TEST_F(ReverbTest, RandomTuningStaysInItsRanges) {
    prepare(44100, 0, 64.0);
    for (int i = 0; i < 16; ++i) {
        // Only combs 9..15 and all-passes 5..7 carry the extra 23 samples; index 8 and index 4
        // keep the left length, as in the tuned tables above.
        const std::int32_t base = reverb->CombLength[std::size_t(i)] - (i > 8 ? 23 : 0);
        EXPECT_GE(base, 800);
        EXPECT_LT(base, 2200);
    }
    for (int i = 0; i < 8; ++i) {
        const std::int32_t base = reverb->AllpassLength[std::size_t(i)] - (i > 4 ? 23 : 0);
        EXPECT_GE(base, 500);
        EXPECT_LT(base, 1000);
    }
    // Re-tuning with the same random type must change the lengths.
    const Lengths16 first = reverb->CombLength;
    reverb->SetReverbType(0);
    EXPECT_NE(reverb->CombLength, first); // every re-tune draws again
}

TEST_F(ReverbTest, SettersClampAndDerive) {
    prepare(44100);
    struct Case {
        double preDelay;
        int rate;
        std::int32_t length;
    };
    // The lengths follow trunc(rate/1000 * ((50 p / 127)^2 - 1)). For example p = 64 gives
    // (25.197^2 - 1) = 633.88, which is 27954 at 44100 and 30426 at 48000. Both 500 and 127 give
    // 110205, and 0 and NaN both give the floor of 2.
    const Case preDelays[] = {{0.0, 44100, 2},        {127.0, 44100, 110205}, {64.0, 44100, 27954},
                              {64.0, 48000, 30426},   {100.0, 96000, 148704}, {10.0, 44100, 639},
                              {500.0, 44100, 110205}, {NAN, 44100, 2}};
    for (const Case& c : preDelays) {
        // A new unit at each case's rate, so the length is derived from that rate alone.
        prepare(c.rate);
        reverb->SetPreDelay(c.preDelay);
        EXPECT_EQ(reverb->PreDelayLength, c.length) << c.preDelay << " at " << c.rate;
    }
    // DampCoef runs from 1 at Damp 0 to 0 at Damp 127, and values above 127 are clamped.
    reverb->SetDamp(0.0);
    EXPECT_EQ(reverb->DampCoef, 1.0);
    reverb->SetDamp(127.0);
    EXPECT_NEAR(reverb->DampCoef, 0.0, 1e-12);
    reverb->SetDamp(200.0);
    EXPECT_EQ(reverb->Damp, 127.0);
    // Pre-delay feedback is held within plus or minus 0.985.
    reverb->SetPreDelayFeedback(2.0);
    EXPECT_EQ(reverb->PreDelayFeedback, 0.985);
    reverb->SetPreDelayFeedback(-2.0);
    EXPECT_EQ(reverb->PreDelayFeedback, -0.985);
    // Out-of-range type and counts are held at their maxima: type 6, eight combs per channel, four
    // all-passes.
    reverb->SetReverbType(9);
    EXPECT_EQ(reverb->ReverbType, 6);
    reverb->SetCombCount(12);
    EXPECT_EQ(reverb->CombCount, 8);
    reverb->SetAllpassCount(7);
    EXPECT_EQ(reverb->AllpassCount, 4);
    // A room value of 0 is stored as 64, which is room size 1.
    reverb->SetRoomSize(0.0);
    EXPECT_EQ(reverb->RoomSize, 1.0);
    EXPECT_EQ(reverb->RoomSizeValue, 64.0);
    reverb->SetTime(-50.0); // below the range the feedback would turn into gain
    EXPECT_EQ(reverb->Time, 0.0);
    // After the clamp to Time 0, every comb's feedback is still negative and of magnitude below 1,
    // so no loop gains.
    for (double feedback : reverb->CombFeedback) {
        EXPECT_LT(feedback, 0.0);
        EXPECT_GT(feedback, -1.0);
    }
}

TEST_F(ReverbTest, TypeNames) {
    EXPECT_EQ(TDSPReverbX::TypeName(0), "Big1");
    EXPECT_EQ(TDSPReverbX::TypeName(2), "Medium1");
    EXPECT_EQ(TDSPReverbX::TypeName(6), "Small");
    EXPECT_EQ(TDSPReverbX::TypeName(7), "");
}

// Decay rate of the log envelope (dB per second) of a tail, by a least-squares line through the
// energy of 10 ms windows between from and to.
double decayRate(const std::vector<double>& x, double rate, double from, double to) {
    // Windows of rate / 100 samples, that is 10 ms or 441 samples at 44100. From 0.1 to 0.6 s this
    // gives 50 windows starting at 4410.
    const std::size_t window = std::size_t(rate / 100);
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    int count = 0;
    for (std::size_t start = std::size_t(from * rate); start + window <= std::size_t(to * rate);
         start += window) {
        double energy = 0.0;
        for (std::size_t i = start; i < start + window; ++i)
            energy += x[i] * x[i];
        const double t = double(start) / rate;
        // Mean-square energy in dB. An all-zero window would give minus infinity, so the range
        // must lie inside a tail that has not yet died out.
        const double dB = 10.0 * std::log10(energy / double(window));
        sx += t;
        sy += dB;
        sxx += t * t;
        sxy += t * dB;
        ++count;
    }
    // Least-squares slope of dB against time, negated so that a falling envelope reads as a
    // positive decay rate.
    return -(count * sxy - sx * sy) / (count * sxx - sx * sx);
}

// Every comb loses 60 dB in 0.693 T seconds, T = 60^(Time/127) - 0.97: the measured tail decays
// at that rate, so a longer Time gives a longer tail.
TEST_F(ReverbTest, DecayTimeGrowsWithTime) {
    double previous = 1e9;
    for (double time : {10.0, 30.0, 50.0}) {
        prepare(44100, 2, 64.0);
        reverb->SetTime(time);
        const test::StereoSignal tail = impulseResponse(44100);
        // Time 10 gives 60^(10/127) = 1.380, so T = 0.410 and the expected rate is 60 / (0.693 *
        // 0.410), about 211 dB/s, with 10 % allowed.
        const double T = std::pow(60.0, time / 127.0) - 0.97;
        const double expected = 60.0 / (0.6931472 * T);
        const double measured = decayRate(tail.left, 44100.0, 0.1, 0.6);
        EXPECT_NEAR(measured, expected, 0.1 * expected) << "Time " << time;
        EXPECT_NEAR(decayRate(tail.right, 44100.0, 0.1, 0.6), expected, 0.1 * expected);
        // A falling decay rate is the longer tail that the larger Time asks for.
        EXPECT_LT(measured, previous);
        previous = measured;
    }
}

TEST_F(ReverbTest, DampingShortensTheHighFrequencyTail) {
    prepare(44100);
    reverb->SetTime(40.0);
    const double open = test::peakOf(impulseResponse(22050).left, 11025);
    // Both runs share every setting except Damp 60, so the drop in peak is due to damping alone.
    prepare(44100);
    reverb->SetTime(40.0);
    reverb->SetDamp(60.0);
    const double damped = test::peakOf(impulseResponse(22050).left, 11025);
    EXPECT_LT(damped, 0.5 * open);
}

TEST_F(ReverbTest, LeftAndRightTailsDiffer) {
    prepare(48000, 3, 80.0);
    reverb->SetTime(40.0);
    const test::StereoSignal tail = impulseResponse(24000);
    // Energies and the zero-lag cross term give the normalised correlation of the two tails.
    double ll = 0, rr = 0, lr = 0;
    for (std::size_t i = 0; i < tail.size(); ++i) {
        ll += tail.left[i] * tail.left[i];
        rr += tail.right[i] * tail.right[i];
        lr += tail.left[i] * tail.right[i];
    }
    EXPECT_GT(ll, 0.0);
    EXPECT_GT(rr, 0.0);
    EXPECT_LT(std::fabs(lr) / std::sqrt(ll * rr), 0.5); // far from the same signal
}

// The wet signal starts after the pre-delay plus the shortest comb of the channel.
TEST_F(ReverbTest, PreDelayAndShortestCombSetTheOnset) {
    for (int rate : kRates) {
        prepare(rate, 6, 64.0);
        reverb->SetTime(60.0);
        reverb->SetPreDelay(30.0);
        // The left onset uses the shortest of combs 0..7 and the right onset the shortest of combs
        // 8..15. The right combs are the longer ones, so the response runs to the right onset plus
        // 10 ms.
        const std::int32_t left =
            reverb->PreDelayLength +
            *std::min_element(reverb->CombLength.begin(), reverb->CombLength.begin() + 8);
        const std::int32_t right =
            reverb->PreDelayLength +
            *std::min_element(reverb->CombLength.begin() + 8, reverb->CombLength.end());
        const test::StereoSignal tail = impulseResponse(std::size_t(right + rate / 100));
        // First sample whose magnitude rises above 1e-9, or -1 if none does.
        const auto onset = [](const std::vector<double>& x) {
            for (std::size_t i = 0; i < x.size(); ++i)
                if (std::fabs(x[i]) > 1e-9)
                    return std::int32_t(i);
            return std::int32_t(-1);
        };
        EXPECT_EQ(onset(tail.left), left) << rate;
        EXPECT_EQ(onset(tail.right), right) << rate;
    }
}

// The pre-delay line with feedback repeats the input every PreDelayLength samples, each time
// scaled by the feedback; the repeats are what the combs receive.
TEST_F(ReverbTest, PreDelayFeedbackRepeatsTheInput) {
    prepare(44100);
    reverb->SetPreDelay(20.0); // trunc(44.1 * ((50*20/127)^2 - 1)) samples
    reverb->SetPreDelayFeedback(-0.5);
    const std::int32_t length = reverb->PreDelayLength;
    std::vector<double> input(std::size_t(length) * 4 + 44, 0.0);
    test::StereoSignal signal(input.size());
    signal.left[0] = 2.0; // mono sum: (2 + 0) / 2 = 1
    // Blocks are run by hand so that after each one the buffer the combs receive can be copied out
    // for that block.
    for (std::size_t start = 0; start + 44 <= signal.size(); start += 44) {
        reverb->ProcessStereo(signal.left.data() + start, signal.right.data() + start);
        std::copy_n(reverb->InputBuffer.Data(), 44, input.begin() + std::ptrdiff_t(start));
    }
    for (std::size_t i = 0; i < std::size_t(length) * 4; ++i) {
        // The k-th repeat arrives at k * length with (-0.5)^(k-1): 1 at length, -0.5 at 2 length,
        // 0.25 at 3 length. Sample 0 and all others stay zero.
        const double expected =
            i > 0 && i % std::size_t(length) == 0 ? std::pow(-0.5, double(i / length - 1)) : 0.0;
        ASSERT_NEAR(input[i], expected, 1e-12) << i;
    }
}

// The two input filters work in series on the pre-delay output: the combs receive the impulse
// response of the two filters, starting after the pre-delay.
TEST_F(ReverbTest, InputFiltersShapeWhatTheCombsReceive) {
    prepare(48000);
    reverb->SetPreDelay(10.0);
    const std::int32_t length = reverb->PreDelayLength;
    TDSPMultiFilter first, second;
    // The unit's filters and two standalone copies get identical settings, so the copies in series
    // give the expected response.
    for (TDSPMultiFilter* f : {&reverb->Filter1, &first}) {
        f->SetType(2); // "BW LP2"
        f->Filter()->SetCutoff(1800.0);
    }
    for (TDSPMultiFilter* f : {&reverb->Filter2, &second}) {
        f->SetType(21); // "XX HP"
        f->Filter()->SetCutoff(200.0);
    }
    // The standalone filters run on the same rate record as the unit.
    first.SetRateInfo(&info);
    second.SetRateInfo(&info);
    reverb->SetFilter1On(true);
    reverb->SetFilter2On(true);

    const std::size_t total = std::size_t(length) + 48 * 20;
    std::vector<double> expected(total + 48, 0.0), received(total + 48, 0.0);
    // The expected signal starts as the impulse moved by the pre-delay, and it is filtered in
    // place one block at a time in step with the unit.
    expected[std::size_t(length)] = 1.0;
    test::StereoSignal signal(total);
    signal.left[0] = 1.0;
    signal.right[0] = 1.0;
    // Only whole 48-sample blocks are processed, so the comparison stops at the last full block.
    for (std::size_t start = 0; start + 48 <= total; start += 48) {
        reverb->ProcessStereo(signal.left.data() + start, signal.right.data() + start);
        std::copy_n(reverb->InputBuffer.Data(), 48, received.begin() + std::ptrdiff_t(start));
        first.ProcessBlock(expected.data() + start);
        second.ProcessBlock(expected.data() + start);
    }
    for (std::size_t i = 0; i + 48 <= total; ++i)
        ASSERT_NEAR(received[i], expected[i], 1e-12) << i;
    // Guards against both paths being silent, which would make the comparison pass trivially.
    EXPECT_GT(test::peakOf(received), 0.01);
}

TEST_F(ReverbTest, NoCombsLeaveTheWetSignalSilent) {
    prepare(44100);
    reverb->SetTime(60.0);
    reverb->SetCombCount(0);
    EXPECT_LT(test::peakOf(impulseResponse(4400).left), 1e-12);
}

TEST_F(ReverbTest, BeforeAnyTuningThereIsNoReverberation) {
    info = MakeRateInfo(44100, 44);
    // Unlike the fixture, no type or room size is ever set, so the unit is never tuned.
    TDSPReverbX fresh;
    fresh.SetRateInfo(&info);
    fresh.SetMix(1.0);
    fresh.SetTime(60.0);
    test::StereoSignal signal(4400);
    signal.left[0] = 1.0;
    test::runBlocks(fresh, signal);
    EXPECT_LT(test::peakOf(signal.left), 1e-12);
}

// Past 380 silent blocks at the plug-in output the wet path stops and its state is frozen; the
// tail continues from where it stopped when the count drops.
TEST_F(ReverbTest, LongSilenceFreezesTheTail) {
    prepare(44100);
    reverb->SetTime(60.0);
    reverb->SetMix(0.5);
    // The counter is attached by reference, so values written here between runs are seen by the
    // unit.
    std::int32_t silentBlocks = 0;
    reverb->AttachSilentBlocks(silentBlocks);
    test::StereoSignal before = impulseResponse(4400);

    // The twin mirrors the fixture's settings and gets the same impulse, but it never sees the
    // counter.
    TDSPReverbX twin; // the same history, never frozen
    twin.SetRateInfo(&info);
    test::setWetOnly(twin);
    twin.SetMix(0.5);
    twin.SetDamp(127.0);
    twin.SetReverbType(2);
    twin.SetRoomSize(64.0);
    twin.SetTime(60.0);
    test::StereoSignal twinSignal(4400);
    twinSignal.left[0] = twinSignal.right[0] = 1.0;
    test::runBlocks(twin, twinSignal);

    // 381 is past the 380-block threshold. At Mix 0.5 the output is then only the dry half of the
    // noise.
    silentBlocks = 381;
    test::StereoSignal frozen = test::makeInput(test::InputKind::Noise, 440, 8);
    // A copy taken before the in-place run gives the input to compare against.
    const test::StereoSignal input = frozen;
    test::runBlocks(*reverb, frozen);
    for (std::size_t i = 0; i < frozen.size(); ++i)
        ASSERT_DOUBLE_EQ(frozen.left[i], input.left[i] * 0.5);

    // At 380 the wet path runs again. The result matches the twin, which never heard the noise, so
    // the frozen state was left untouched.
    silentBlocks = 380;
    test::StereoSignal resumed(880), twinResumed(880);
    test::runBlocks(*reverb, resumed);
    test::runBlocks(twin, twinResumed);
    for (std::size_t i = 0; i < resumed.size(); ++i)
        ASSERT_NEAR(resumed.left[i], twinResumed.left[i], 1e-12) << i;
}

TEST_F(ReverbTest, LinesAreAllocatedInTheFirstBlockAfterARetune) {
    prepare(44100);
    // Tuning only records lengths; the lines are allocated in the next processed block.
    EXPECT_EQ(reverb->CombBuffer[0].Data(), nullptr);
    impulseResponse(44);
    EXPECT_NE(reverb->CombBuffer[15].Data(), nullptr);
    EXPECT_NE(reverb->AllpassBuffer[7].Data(), nullptr);
    // A new room size drops the lines again.
    reverb->SetRoomSize(90.0);
    EXPECT_EQ(reverb->CombBuffer[0].Data(), nullptr);
    TDSPRateInfo other = MakeRateInfo(96000, 96);
    impulseResponse(44);
    // A rate change also drops the lines, while the lengths in samples stay as tuned.
    reverb->SetRateInfo(&other);
    EXPECT_EQ(reverb->CombBuffer[0].Data(), nullptr);
    EXPECT_EQ(reverb->CombLength[0], 7247); // lengths in samples survive a rate change
}

TEST_F(ReverbTest, EnableCycleClearsTheTail) {
    prepare(44100);
    reverb->SetTime(80.0);
    impulseResponse(4400);
    // A disable and enable cycle leaves no tail to be heard afterwards.
    reverb->SetEnabled(false);
    reverb->SetEnabled(true);
    test::StereoSignal after(4400);
    test::runBlocks(*reverb, after);
    EXPECT_LT(test::peakOf(after.left), 1e-12);
}

TEST(Reverb, RandomSettingsKeepTheOutputFinite) {
    test::sweepRandomSettings<TDSPReverbX>(
        53, 4, [](TDSPReverbX& reverb, test::RandomSettings& random) {
            reverb.SetTime(random.between(0.0, 127.0));
            reverb.SetDamp(random.between(0.0, 127.0));
            reverb.SetPreDelay(random.between(0.0, 127.0));
            reverb.SetPreDelayFeedback(random.between(-0.985, 0.985));
            // Type and counts are drawn past their clamps (6, 8 and 4), so the clamping runs too.
            reverb.SetReverbType(random.integer(0, 8));
            // Room sizes up to 100 keep the lines (and the sweep) small; the largest rooms run
            // in their own test below.
            reverb.SetRoomSize(random.between(0.0, 100.0));
            reverb.SetCombCount(random.integer(0, 9));
            reverb.SetAllpassCount(random.integer(0, 5));
            reverb.SetFilter1On(random.flag());
            reverb.SetFilter2On(random.flag());
            for (TDSPMultiFilter* f : {&reverb.Filter1, &reverb.Filter2}) {
                // Random filter types and cutoffs, with resonance kept inside (0, 1).
                f->SetType(random.integer(0, 50));
                f->Filter()->SetCutoff(random.between(10.0, 16384.0));
                f->Filter()->SetResonance(random.between(0.001, 0.999));
            }
        });
}

// The largest room at the highest rate: about a hundred megabytes of lines, still finite.
TEST(Reverb, LargestRoomAtTheHighestRate) {
    TDSPRateInfo info = MakeRateInfo(96000, 96);
    TDSPReverbX reverb;
    reverb.SetRateInfo(&info);
    reverb.SetMix(1.0);
    reverb.SetReverbType(1);
    reverb.SetRoomSize(127.0);
    reverb.SetTime(127.0);
    // Every length-setting control is at its maximum, and the pre-delay feedback is at its clamp
    // limit.
    reverb.SetPreDelay(127.0);
    reverb.SetPreDelayFeedback(0.985);
    test::StereoSignal signal = test::makeInput(test::InputKind::FullScale, 9600, 1);
    test::runBlocks(reverb, signal);
    EXPECT_TRUE(test::allFinite(signal.left) && test::allFinite(signal.right));
    EXPECT_EQ(reverb.CombLength[3], 800165); // 3950 * 93.06 * 96000 / 44100
}

} // namespace
} // namespace brindle
