#include "effects/XFilter.h"

#include "EffectHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace brindle {
namespace {

using test::kRates;

constexpr int kDummy = 38;   // "Dummy": passes its input
constexpr int kDcBlock = 41; // "DCBlock": settles to 0 on a constant input

class XFilterTest : public testing::Test {
protected:
    // Wet gains 1, no dry path.
    void prepare(int rate) {
        info = MakeRateInfo(rate, rate / 1000);
        unit = std::make_unique<TDSPXXFilter>();
        unit->SetRateInfo(&info);
        test::setWetOnly(*unit);
    }
    void setTypes(std::initializer_list<int> left, std::initializer_list<int> right) {
        int i = 0;
        for (int type : left)
            unit->SlotsL[std::size_t(i++)].Filter.SetType(type);
        i = 0;
        for (int type : right)
            unit->SlotsR[std::size_t(i++)].Filter.SetType(type);
    }

    TDSPRateInfo info{};
    std::unique_ptr<TDSPXXFilter> unit;
};

// Four slots of 90 ms: each a quarter of a 360 ms loop, windows centred on the quarters.
TEST_F(XFilterTest, LoopOfFourSlotsOf90Ms) {
    struct Case {
        int rate;
        std::int32_t total;
    };
    const Case cases[] = {{44100, 15840}, {48000, 17280}, {96000, 34560}};
    const float centres[] = {0.125f, 0.375f, 0.625f, 0.875f};
    const float phases[] = {0.375f, 0.125f, 0.875f, 0.625f};
    for (const Case& c : cases) {
        prepare(c.rate);
        EXPECT_EQ(unit->TotalSamplesL, c.total);
        EXPECT_EQ(unit->TotalSamplesR, c.total);
        EXPECT_DOUBLE_EQ(unit->TotalMsL, 360.0);
        for (int i = 0; i < 4; ++i) {
            const TDSPXXFilter::TSlot& slot = unit->SlotsL[std::size_t(i)];
            EXPECT_FLOAT_EQ(slot.Width, 0.25f);
            EXPECT_FLOAT_EQ(slot.Start, 0.25f * float(i));
            EXPECT_FLOAT_EQ(slot.Centre, centres[i]);
            EXPECT_FLOAT_EQ(slot.Phase, phases[i]);
            EXPECT_EQ(slot.SlotSamples, c.total / 4);
        }
    }
}

TEST_F(XFilterTest, SlotLengthsInTicksFollowTheTempo) {
    prepare(44100);
    unit->SetTimeUnit(1);
    // 90 ticks at 120 BPM: 375 ms per slot.
    EXPECT_EQ(unit->SlotsL[0].SlotSamples, 16500);
    EXPECT_EQ(unit->TotalSamplesL, 66000);
    unit->SetTempo(60.0f);
    EXPECT_EQ(unit->SlotsL[0].SlotSamples, 33000);
}

TEST_F(XFilterTest, UnequalSlotsShareTheLoopByLength) {
    prepare(48000);
    unit->SetSlotLength(0, 0, 30);
    unit->SetSlotLength(0, 1, 90);
    unit->SetSlotLength(0, 2, 60);
    unit->SetSlotLength(0, 3, 60);
    EXPECT_EQ(unit->TotalSamplesL, 240 * 48);
    EXPECT_FLOAT_EQ(unit->SlotsL[0].Width, 0.125f);
    EXPECT_FLOAT_EQ(unit->SlotsL[1].Centre, 0.125f + 0.1875f);
    EXPECT_FLOAT_EQ(unit->SlotsL[3].Phase, 0.5f - 0.875f + 1.0f);
    EXPECT_EQ(unit->TotalSamplesR, 360 * 48); // the right loop keeps its own lengths
}

TEST_F(XFilterTest, FilterCountIsCutToTheFiltersThereAre) {
    prepare(44100);
    unit->SetFilterCount(9);
    EXPECT_EQ(unit->FilterCount, 4);
    unit->SetFilterCount(-3);
    EXPECT_EQ(unit->FilterCount, 0);
    EXPECT_EQ(unit->TotalSamplesL, 1); // an empty loop counts as one sample
}

TEST(XFilterWindow, TableEntriesAndBounds) {
    struct Case {
        std::int32_t index;
        float value;
    };
    const Case cases[] = {{-5, 0.0f},
                          {0, 0.0f},
                          {4000, 1.0f},
                          {4001, 1.0f},
                          {2000, 0.96875f},
                          {1000, 1.0f - 0.2373046875f},
                          {3999, 1.0f - std::pow(1.0f / 4000.0f, 5.0f)}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(TDSPXXFilter::WindowShape(c.index), c.value) << c.index;
}

// With interpolation off every slot filter counts fully: four identical filters give four times
// one filter's output (one sample late, through the shift line).
TEST_F(XFilterTest, InterpolationOffSumsIdenticalFilters) {
    prepare(44100);
    unit->SetInterpolation(TDSPXXFilter::InterpolationNone);
    setTypes({2, 2, 2, 2}, {2, 2, 2, 2}); // "BW LP2"
    for (auto& slot : unit->SlotsL)
        slot.Filter.Filter()->SetCutoff(1500.0);
    TDSPMultiFilter single;
    single.SetRateInfo(&info);
    single.SetType(2);
    single.Filter()->SetCutoff(1500.0);

    test::StereoSignal signal = test::makeInput(test::InputKind::Noise, 4400, 4);
    std::vector<double> expected(signal.left);
    for (std::size_t i = 0; i < expected.size(); ++i)
        expected[i] += DenormalNoise[i % 44];
    for (std::size_t start = 0; start < expected.size(); start += 44)
        single.ProcessBlock(expected.data() + start);
    test::runBlocks(*unit, signal);
    for (std::size_t i = 1; i < signal.size(); ++i)
        ASSERT_NEAR(signal.left[i], 4.0 * expected[i - 1], 1e-12) << i;
}

// Window weight of a slot of width 1/4 at a loop position (0..1), from the window's definition:
// a triangle peaking at the slot centre, optionally reshaped by 1 - (1 - w)^5, then narrowed.
double quarterSlotWeight(int slot, double position, int interpolation) {
    double phase = std::fmod(0.5 - (slot + 0.5) * 0.25 + position + 1.0, 1.0);
    double w = phase < 0.5 ? 2.0 * phase : 2.0 * (1.0 - phase);
    if (interpolation == TDSPXXFilter::InterpolationDefault)
        w = 1.0 - std::pow(1.0 - w, 5.0);
    return w * (1.0 - (1.0 - w) * 0.5);
}

// One slot passes a constant input, the others block it: the output follows that slot's window,
// which peaks at the centre of the slot and repeats with the loop.
TEST_F(XFilterTest, OutputMovesFromSlotToSlotAtTheSlotRate) {
    for (int interpolation : {1, 2}) {
        for (int active = 0; active < 4; ++active) {
            prepare(44100);
            unit->SetInterpolation(interpolation);
            int types[4] = {kDcBlock, kDcBlock, kDcBlock, kDcBlock};
            types[active] = kDummy;
            setTypes({types[0], types[1], types[2], types[3]}, {kDummy, kDummy, kDummy, kDummy});
            test::StereoSignal signal(15840 * 3);
            std::fill(signal.left.begin(), signal.left.end(), 1.0);
            test::runBlocks(*unit, signal);
            SCOPED_TRACE(testing::Message()
                         << "interpolation " << interpolation << ", slot " << active);
            // From the second loop on, after the DC blockers settled; the output lags by one.
            // The table reads the window in steps of 1/4000, where its slope reaches 5.
            const double tolerance = interpolation == 1 ? 5e-3 : 2e-3;
            for (std::size_t i = 15840; i < signal.size(); i += 37) {
                const double position = std::fmod(double(i - 1) / 15840.0, 1.0);
                ASSERT_NEAR(signal.left[i], quarterSlotWeight(active, position, interpolation),
                            tolerance)
                    << "sample " << i;
            }
            if (interpolation == TDSPXXFilter::InterpolationLinear) {
                const auto peak =
                    std::max_element(signal.left.begin() + 15840, signal.left.begin() + 2 * 15840);
                const double at = double(peak - signal.left.begin()) - 15840.0;
                // Single-precision phases drift by a few samples per loop.
                EXPECT_NEAR(at, (active + 0.5) * 3960.0 + 1.0, 8.0);
            }
        }
    }
}

TEST_F(XFilterTest, LeftAndRightLoopsRunAtTheirOwnRates) {
    prepare(44100);
    unit->SetFilterCount(1); // a single slot: weight w^2 over the whole loop
    unit->SetInterpolation(TDSPXXFilter::InterpolationLinear);
    unit->SetSlotLength(0, 0, 100);
    unit->SetSlotLength(1, 0, 25);
    setTypes({kDummy}, {kDummy});
    test::StereoSignal signal(4400 * 2);
    std::fill(signal.left.begin(), signal.left.end(), 1.0);
    std::fill(signal.right.begin(), signal.right.end(), 1.0);
    test::runBlocks(*unit, signal);
    // Single slot: phase starts at 0 (centre 0.5), so the weight peaks mid-loop.
    const auto weight = [](double phase) {
        const double w = phase < 0.5 ? 2.0 * phase : 2.0 * (1.0 - phase);
        return w * w;
    };
    for (std::size_t i = 1; i < signal.size(); i += 97) {
        const double t = double(i - 1);
        EXPECT_NEAR(signal.left[i], weight(std::fmod(t / 4400.0, 1.0)), 2e-3) << i;
        EXPECT_NEAR(signal.right[i], weight(std::fmod(t / 1100.0, 1.0)), 2e-3) << i;
    }
}

// Shift lines: positive values delay the right channel, negative the left; the other channel
// passes one sample late.
TEST_F(XFilterTest, ShiftDelaysOneChannel) {
    struct Case {
        int rate;
        double shift;
        std::size_t left, right;
    };
    const Case cases[] = {{44100, -10.0, 440, 1}, {44100, 10.0, 1, 440},    {48000, 0.04, 1, 1},
                          {96000, 2.5, 1, 240},   {44100, 300.0, 1, 11219}, {44100, NAN, 1, 1}};
    for (const Case& c : cases) {
        prepare(c.rate);
        unit->SetMix(0.0); // dry only
        unit->SetShift(c.shift);
        test::StereoSignal signal(std::size_t(c.rate) / 1000 * 260);
        signal.left[0] = 1.0;
        signal.right[0] = 1.0;
        test::runBlocks(*unit, signal);
        EXPECT_NEAR(signal.left[c.left], 1.0, 1e-12) << c.shift;
        EXPECT_NEAR(signal.right[c.right], 1.0, 1e-12) << c.shift;
    }
}

// Shift lines shorter than a block wrap within it, a line of two cells every other sample: the
// shifted channel is its input that many samples late, the other one sample late.
TEST_F(XFilterTest, ShortShiftsDelayTheWholeSignal) {
    struct Case {
        int rate;
        double shift;
        std::size_t left, right; // delays in samples
    };
    const Case cases[] = {
        {44100, 0.5, 1, 22}, {48000, -0.3, 14, 1}, {44100, 0.05, 1, 2}, {96000, -0.99, 95, 1}};
    for (const Case& c : cases) {
        prepare(c.rate);
        unit->SetMix(0.0); // dry only
        unit->SetShift(c.shift);
        const std::size_t length = std::size_t(c.rate) / 1000 * 5;
        test::StereoSignal input = test::makeInput(test::InputKind::Noise, length, 3);
        test::StereoSignal signal = input;
        test::runBlocks(*unit, signal);
        for (std::size_t j = 0; j < length; ++j) {
            const double left = j < c.left ? 0.0 : input.left[j - c.left];
            const double right = j < c.right ? 0.0 : input.right[j - c.right];
            ASSERT_NEAR(signal.left[j], left, 1e-12) << c.shift << " sample " << j;
            ASSERT_NEAR(signal.right[j], right, 1e-12) << c.shift << " sample " << j;
        }
    }
}

// While the rack plays, a changed shift moves the shifted channel's read point gradually: a tone
// through a shift swept from 5 to 25 ms and then to the other channel bends instead of jumping
// (no sample-to-sample step beyond 2.5 times the tone's), and once the glide has ended each
// channel is its input exactly the new shift late.
TEST_F(XFilterTest, AShiftChangedWhileTheRackPlaysGlides) {
    prepare(44100);
    unit->SetMix(0.0); // dry only
    unit->SetShift(5.0);
    test::StereoSignal s(44 * 2000);
    for (std::size_t n = 0; n < s.size(); ++n)
        s.left[n] = s.right[n] = 0.25 * std::sin(2.0 * M_PI * 440.0 * double(n) / 44100.0);
    const test::StereoSignal input = s;
    double toneStep = 0.0;
    for (std::size_t n = 1; n < 4410; ++n)
        toneStep = std::max(toneStep, std::fabs(input.left[n] - input.left[n - 1]));
    for (std::size_t block = 0; block * 44 < s.size(); ++block) {
        if (block >= 100 && block <= 120)
            unit->SetShift(double(5 + (block - 100)));
        if (block == 700)
            unit->SetShift(-8.0);
        unit->ProcessStereo(s.left.data() + 44 * block, s.right.data() + 44 * block);
        unit->RackPlaying = true;
    }
    for (std::size_t n = 441; n < s.size(); ++n) {
        ASSERT_LE(std::fabs(s.left[n] - s.left[n - 1]), 2.5 * toneStep) << n;
        ASSERT_LE(std::fabs(s.right[n] - s.right[n - 1]), 2.5 * toneStep) << n;
    }
    EXPECT_EQ(unit->ShiftReadingL, 8.0 * 44);
    EXPECT_EQ(unit->ShiftReadingR, 1.0);
    for (std::size_t n = s.size() - 4410; n < s.size(); ++n) {
        ASSERT_NEAR(s.left[n], input.left[n - 8 * 44], 1e-12) << n;
        ASSERT_NEAR(s.right[n], input.right[n - 1], 1e-12) << n;
    }
}

TEST_F(XFilterTest, NoFiltersLeaveOnlyTheDryPath) {
    prepare(44100);
    unit->SetFilterCount(0);
    unit->SetMix(0.5);
    test::StereoSignal signal = test::makeInput(test::InputKind::Noise, 440, 2);
    const test::StereoSignal input = signal;
    test::runBlocks(*unit, signal);
    for (std::size_t i = 1; i < signal.size(); ++i)
        ASSERT_NEAR(signal.left[i], 0.5 * input.left[i - 1], 1e-12);
}

TEST_F(XFilterTest, RestartPutsTheWindowsBackToTheirStart) {
    prepare(44100);
    test::StereoSignal signal(4400);
    test::runBlocks(*unit, signal);
    EXPECT_NE(unit->SlotsL[0].Phase, 0.375f);
    unit->Restart();
    EXPECT_FLOAT_EQ(unit->SlotsL[0].Phase, 0.375f);
}

TEST(XFilter, RandomSettingsKeepTheOutputFinite) {
    test::sweepRandomSettings<TDSPXXFilter>(
        41, 4, [](TDSPXXFilter& unit, test::RandomSettings& random) {
            unit.SetTimeUnit(std::uint8_t(random.integer(0, 1)));
            unit.SetTempo(float(random.between(20.0, 300.0)));
            unit.SetFilterCount(random.integer(-1, 5));
            unit.SetInterpolation(random.integer(0, 3));
            unit.SetShift(random.between(-255.0, 255.0));
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < 4; ++i)
                    unit.SetSlotLength(channel, i, random.integer(-10, 2000));
            for (auto* slots : {&unit.SlotsL, &unit.SlotsR})
                for (TDSPXXFilter::TSlot& slot : *slots) {
                    slot.Filter.SetType(random.integer(0, 50));
                    slot.Filter.Filter()->SetCutoff(random.between(10.0, 16384.0));
                    slot.Filter.Filter()->SetResonance(random.between(0.001, 0.999));
                    slot.Filter.Filter()->SetBandwidth(random.between(0.001, 0.999));
                }
        });
}

} // namespace
} // namespace brindle
