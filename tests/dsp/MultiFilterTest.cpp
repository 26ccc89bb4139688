// The multi-filter slot: type selection, the member exchange carrying the parameters, the type
// table and its names, buffers and rates passed on.

#include "FilterTestUtil.h"

#include "dsp/BiquadFilters.h"
#include "dsp/ButterworthFilters.h"
#include "dsp/LadderFilters.h"
#include "dsp/MultiFilter.h"
#include "dsp/PoleFilters.h"
#include "dsp/RBJFilters.h"
#include "dsp/ResonatorFilters.h"
#include "dsp/SettingGlide.h"
#include "dsp/SimpleFilters.h"
#include "dsp/StateVariableFilters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <typeindex>
#include <utility>
#include <vector>

namespace brindle::test {
namespace {

class MultiFilterTest : public ::testing::Test {
protected:
    void SetUp() override { Slot.SetRateInfo(&Info); }

    // Runs one block of a constant through the slot; returns its last output.
    double RunBlock(double value) {
        std::vector<double> block(std::size_t(Info.MsLength), value);
        Slot.ProcessBlock(block.data());
        return block.back();
    }

    TDSPRateInfo Info = MakeRateInfo(44100, 44);
    TDSPMultiFilter Slot;
};

TEST_F(MultiFilterTest, StartsAsTheButterworthLowPassAndReady) {
    TDSPMultiFilter fresh;
    EXPECT_TRUE(fresh.Ready);
    EXPECT_EQ(fresh.TypeValue, 0.0);
    EXPECT_EQ(fresh.TypeIndex, 0);
    ASSERT_NE(fresh.Filter(), nullptr);
    EXPECT_EQ(typeid(*fresh.Filter()), typeid(TButterworthFilter1LP));
    EXPECT_FALSE(fresh.UseBuffers);
}

TEST_F(MultiFilterTest, TypeValuesRoundToTheNearestEvenIndexWithinRange) {
    const struct {
        double Value;
        int Index;
        double Stored;
    } cases[] = {
        {2.5, 2, 2.5}, {3.5, 4, 3.5},    {-1, 0, 0},          {77, 50, 50},        {0.5, 0, 0.5},
        {1.5, 2, 1.5}, {49.5, 50, 49.5}, {2.4999, 2, 2.4999}, {2.5001, 3, 2.5001}, {12, 12, 12},
    };
    for (const auto& c : cases) {
        Slot.SetType(c.Value);
        EXPECT_EQ(Slot.TypeIndex, c.Index) << c.Value;
        EXPECT_EQ(Slot.TypeValue, c.Stored) << c.Value;
        EXPECT_TRUE(Slot.Ready);
    }
    Slot.SetType(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(Slot.TypeIndex, 12);
}

TEST_F(MultiFilterTest, EachIndexCreatesItsMemberClass) {
    const std::type_index classes[kFilterTypeCount] = {
        typeid(TButterworthFilter1LP),
        typeid(TButterworthFilter1HP),
        typeid(TButterworthFilter2LP),
        typeid(TButterworthFilter2HP),
        typeid(TButterworthFilter2BP),
        typeid(TButterworthFilter2BR),
        typeid(TDSPOnePoleFilterLP),
        typeid(T24DBResonantLPFilter1),
        typeid(T24DBResonantFilter3),
        typeid(T24DBResonantFilter2LP),
        typeid(T24DBResonantFilter2HP),
        typeid(T24DBResonantFilter2BP),
        typeid(TXResonantFilter1),
        typeid(TStateVariableFilter1LP),
        typeid(TStateVariableFilter1HP),
        typeid(TStateVariableFilter1BP),
        typeid(TStateVariableFilter1NOTCH),
        typeid(TStateVariableFilter1PEAKING),
        typeid(TIIRNotchFilter1),
        typeid(TResonatorFilter2),
        typeid(TRBJFilterLP),
        typeid(TRBJFilterHP),
        typeid(TRBJFilterBPFS),
        typeid(TRBJFilterBPFP),
        typeid(TRBJFilterNotch),
        typeid(TRBJFilterAPF),
        typeid(TRBJFilterPeakIngEQ),
        typeid(TRBJFilterLowShelf),
        typeid(TRBJFilterHighShelf),
        typeid(TCFilterXBP),
        typeid(TCFilterXPhaser),
        typeid(TBiquadFilter14PoleEQ1),
        typeid(TBiquadFilter14PoleEQ2),
        typeid(TBiquadFilter14PoleLP),
        typeid(TBiquadFilter1Vocal1),
        typeid(TBiquadFilter1Vocal2),
        typeid(TPinkNoiseFilter),
        typeid(TPinkNoiseFilter),
        typeid(TDummyFilter),
        typeid(TSimpleLP),
        typeid(TSimpleHP),
        typeid(TPoleDCBlockFilter),
        typeid(TPoleAllpassFilter),
        typeid(TSimple1F2Pole),
        typeid(TMoogFilter),
        typeid(T303Filter),
        typeid(TSimpleLP2Pole),
        typeid(TLowLP1),
        typeid(TLowLP2),
        typeid(TLowLP3),
        typeid(TLowLP4),
    };
    for (int index = 0; index < kFilterTypeCount; ++index) {
        Slot.SetType(index);
        ASSERT_NE(Slot.Filter(), nullptr);
        EXPECT_EQ(std::type_index(typeid(*Slot.Filter())), classes[index]) << index;
    }
    EXPECT_EQ(typeid(*TDSPMultiFilter::CreateFilter(-3)), typeid(TButterworthFilter1LP));
    EXPECT_EQ(typeid(*TDSPMultiFilter::CreateFilter(51)), typeid(TButterworthFilter1LP));
}

TEST(MultiFilterNames, DisplayNamesInIndexOrder) {
    const char* names[kFilterTypeCount] = {
        "BW LP",     "BW HP",    "BW LP2",     "BW HP2",   "BW BP2",    "BW BR2",    "12DB LP",
        "24DB LP",   "24DB LP2", "24DB LP3",   "24DB HP",  "24DB BP",   "LP1",       "MINI LP",
        "MINI HP",   "MINI BP",  "MINI NOTCH", "PEAKING",  "IIR NOTCH", "RES",       "XX LP",
        "XX HP",     "XX BPFS",  "XX BPFP",    "XX NOTCH", "XX APF",    "PEAK-EQ",   "LOWSHELF",
        "HIGHSHELF", "Bandpass", "Scream",     "4PoleEQ1", "4PoleEQ2",  "4PoleLP",   "Vocal1",
        "Vocal2",    "RND1",     "RND2",       "Dummy",    "LP-Simple", "HP-Simple", "DCBlock",
        "Allpass",   "1/f",      "LPx8",       "LPx4",     "2PoleLP",   "LPLow1",    "LPLow2",
        "LPLow3",    "LPLow4",
    };
    for (int i = 0; i < kFilterTypeCount; ++i)
        EXPECT_EQ(TDSPMultiFilter::TypeName(i), names[i]) << i;
    EXPECT_EQ(TDSPMultiFilter::TypeName(-1), "");
    EXPECT_EQ(TDSPMultiFilter::TypeName(51), "");
}

TEST_F(MultiFilterTest, ExchangeCarriesCutoffResonanceAndBandwidth) {
    Slot.Filter()->SetCutoff(1200);
    Slot.Filter()->SetResonance(0.7);
    Slot.Filter()->SetBandwidth(0.2);
    for (int type : {20, 13, 44, 2}) {
        Slot.SetType(type);
        EXPECT_EQ(Slot.Filter()->Cutoff, 1200) << type;
        EXPECT_EQ(Slot.Filter()->Resonance, 0.7) << type;
        EXPECT_EQ(Slot.Filter()->Bandwidth, 0.2) << type;
    }
    // The new member's coefficients follow the carried values: the same as a member set by hand.
    auto reference = TDSPMultiFilter::CreateFilter(2);
    reference->SetRateInfo(&Info);
    reference->SetCutoff(1200);
    auto& carried = dynamic_cast<TButterworthFilter2LP&>(*Slot.Filter());
    EXPECT_EQ(carried.Coefs.b0, dynamic_cast<TButterworthFilter2LP&>(*reference).Coefs.b0);
    EXPECT_EQ(carried.Coefs.a1, dynamic_cast<TButterworthFilter2LP&>(*reference).Coefs.a1);
}

TEST_F(MultiFilterTest, RawValuesOfTheDummyAreClampedByTheNextMember) {
    Slot.SetType(38);
    Slot.Filter()->SetCutoff(30000);
    Slot.Filter()->SetResonance(-1);
    Slot.SetType(20);
    EXPECT_EQ(Slot.Filter()->Cutoff, 22050);
    EXPECT_EQ(Slot.Filter()->Resonance, 0.001);
}

TEST_F(MultiFilterTest, ExchangeClearsTheFilterMemory) {
    Slot.SetType(20);
    RunBlock(1.0);
    EXPECT_NE(RunBlock(0.0), 0.0); // the old member still rings
    RunBlock(1.0);
    Slot.SetType(21);
    EXPECT_EQ(RunBlock(0.0), 0.0); // the new member starts from silence
}

TEST_F(MultiFilterTest, SameTypeNeitherRebuildsNorClears) {
    Slot.SetType(20);
    const TDSPFilter* member = Slot.Filter();
    RunBlock(1.0);
    Slot.SetType(20.0);
    EXPECT_EQ(Slot.Filter(), member);
    EXPECT_NE(RunBlock(0.0), 0.0);
}

TEST_F(MultiFilterTest, ProcessAndBlocksForwardToTheMember) {
    Slot.SetType(6);
    Slot.Filter()->SetCutoff(11025); // one-pole smoother with p = 0.5
    Slot.In = 1.0;
    Slot.Process();
    EXPECT_EQ(Slot.Out, 0.5);
    EXPECT_EQ(Slot.Filter()->Out, 0.5);
    std::vector<double> block(44, 1.0);
    Slot.ProcessBlock(block.data());
    EXPECT_EQ(block[0], 0.75);
}

TEST_F(MultiFilterTest, RateAndBuffersPassToTheMember) {
    TDSPRateInfo high = MakeRateInfo(96000, 96);
    Slot.SetType(2);
    Slot.SetUseBuffers(true);
    Slot.SetRateInfo(&high);
    EXPECT_EQ(Slot.Filter()->RateInfo, &high);
    EXPECT_TRUE(Slot.Filter()->UseBuffers);
    EXPECT_NE(Slot.Filter()->InBuffer, nullptr);
    EXPECT_NEAR(Slot.Filter()->CutoffInt, 8000.0 / 22050 * 48000, 1e-9);
    Slot.SetType(3); // a new member is attached the same way
    EXPECT_EQ(Slot.Filter()->RateInfo, &high);
    EXPECT_TRUE(Slot.Filter()->UseBuffers);
}

TEST_F(MultiFilterTest, ProcessBufferRunsTheMemberOnlyWhenReady) {
    Slot.SetUseBuffers(true);
    Slot.SetRateInfo(&Info);
    Slot.SetType(6);
    Slot.Filter()->SetCutoff(11025);
    for (int i = 0; i < 44; ++i)
        Slot.InBuffer[i] = 1.0;
    Slot.ProcessBuffer();
    EXPECT_EQ(Slot.OutBuffer[0], 0.5);
    EXPECT_EQ(Slot.OutBuffer[1], 0.75);
    Slot.Ready = false;
    Slot.OutBuffer[0] = 9.0;
    Slot.ProcessBuffer();
    EXPECT_EQ(Slot.OutBuffer[0], 9.0);
}

// Settings changed between blocks glide across the next block and land exactly on the new ones:
// a slot that glided from 500 to 2000 (over silence, so its memory stays empty) then filters
// exactly as a slot that took 2000 at once.
// A stretch run at once, through a member or through the slot, gives for every member type what
// In, Process and Out give sample by sample, and leaves In and Out as the last sample does.
TEST_F(MultiFilterTest, ARangeGivesWhatSampleBySampleGivesForEveryType) {
    std::mt19937 random(3);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    for (int type = 0; type < kFilterTypeCount; ++type) {
        TDSPMultiFilter byMember, bySlot, bySample;
        for (TDSPMultiFilter* slot : {&byMember, &bySlot, &bySample}) {
            slot->SetRateInfo(&Info);
            slot->SetType(type);
            slot->Filter()->SetCutoff(3000.0);
            slot->Filter()->SetResonance(0.6);
        }
        std::vector<double> a(44), b(44), c(44);
        for (int block = 0; block < 3; ++block) {
            for (std::size_t i = 0; i < a.size(); ++i)
                a[i] = b[i] = c[i] = noise(random);
            for (const auto& [from, to] : {std::pair{0, 4}, std::pair{4, 5}, std::pair{5, 44}}) {
                byMember.Filter()->ProcessRange(a.data(), from, to);
                bySlot.ProcessRange(c.data(), from, to);
            }
            for (double& x : b)
                bySample.ProcessValue(x);
            ASSERT_EQ(a, b) << "type " << type << ", block " << block;
            ASSERT_EQ(c, b) << "type " << type << ", block " << block;
            EXPECT_EQ(byMember.Filter()->Out, bySample.Out) << "type " << type;
            EXPECT_EQ(bySlot.In, bySample.In) << "type " << type;
            EXPECT_EQ(bySlot.Out, bySample.Out) << "type " << type;
        }
    }
}

// A frequency glide runs geometrically between positive ends (the pow form to rounding, exactly
// the start at t = 0) and linearly where an end is not positive.
TEST(FrequencyGlide, GeometricBetweenPositiveEndsElseLinear) {
    struct TCase {
        double From, To;
    };
    for (const TCase c :
         {TCase{500.0, 2000.0}, TCase{20000.0, 30.0}, TCase{0.001, 22050.0}, TCase{440.0, 440.0}}) {
        const TFrequencyGlide glide(c.From, c.To);
        EXPECT_EQ(glide.At(0.0), c.From);
        for (double t : {0.1, 0.25, 0.5, 0.9, 1.0})
            EXPECT_NEAR(glide.At(t), c.From * std::pow(c.To / c.From, t),
                        1e-14 * std::max(c.From, c.To))
                << c.From << " -> " << c.To << " at " << t;
    }
    for (const TCase c : {TCase{0.0, 1000.0}, TCase{-5.0, 100.0}, TCase{300.0, 0.0}}) {
        const TFrequencyGlide glide(c.From, c.To);
        for (double t : {0.0, 0.3, 1.0})
            EXPECT_EQ(glide.At(t), c.From + (c.To - c.From) * t) << c.From << " -> " << c.To;
    }
}

TEST_F(MultiFilterTest, AGlideEndsOnExactlyTheNewSettings) {
    TDSPMultiFilter jumped;
    jumped.SetRateInfo(&Info);
    for (TDSPMultiFilter* slot : {&Slot, &jumped}) {
        slot->SetType(23); // band pass biquad
        slot->Filter()->SetCutoff(500.0);
        slot->Filter()->SetResonance(0.3);
        std::vector<double> silence(44, 0.0);
        slot->ProcessBlock(silence.data());
    }
    Slot.Filter()->SetCutoff(2000.0);
    Slot.Filter()->SetResonance(0.7);
    EXPECT_TRUE(Slot.Gliding());
    RunBlock(0.0);
    EXPECT_FALSE(Slot.Gliding());
    jumped.Clear(); // nothing to glide from: takes the settings at once
    jumped.Filter()->SetCutoff(2000.0);
    jumped.Filter()->SetResonance(0.7);
    EXPECT_FALSE(jumped.Gliding());

    std::mt19937 random(7);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    std::vector<double> a(44), b(44);
    for (int block = 0; block < 4; ++block) {
        for (std::size_t i = 0; i < a.size(); ++i)
            a[i] = b[i] = noise(random);
        Slot.ProcessBlock(a.data());
        jumped.ProcessBlock(b.data());
        ASSERT_EQ(a, b) << block;
    }
}

// A member's own glide (a batch of steps' coefficients at once, where it has one) gives what
// setting and running its steps one at a time gives, to the last bit: for every type, across more
// steps than one batch holds, with steps that change nothing and a NaN setting that is ignored.
TEST(FilterGlide, AMembersGlideGivesWhatItsStepsOneAtATimeGive) {
    TDSPRateInfo info = MakeRateInfo(192000, 192);
    std::vector<TDSPFilter::TGlideStep> steps;
    for (int k = 0; k < 48; ++k) {
        const double t = k / 47.0;
        const double cutoff = k == 20 ? NAN : 300.0 * std::pow(60.0, t);
        const double resonance = k >= 30 && k < 34 ? 0.9 : 0.1 + 0.8 * t;
        steps.push_back({cutoff, resonance, 0.2 + 0.5 * t, 4 * k, 4 * k + 4});
    }
    steps[31] = steps[30]; // a step that changes nothing
    std::mt19937 random(5);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    std::vector<double> input(192);
    for (double& x : input)
        x = noise(random);
    for (int type = 0; type < kFilterTypeCount; ++type) {
        TDSPMultiFilter batched, stepped;
        for (TDSPMultiFilter* slot : {&batched, &stepped}) {
            slot->SetRateInfo(&info);
            slot->SetType(type);
        }
        std::vector<double> a = input, b = input;
        for (int pass = 0; pass < 2; ++pass) {
            batched.Filter()->Glide(a.data(), steps.data(), int(steps.size()));
            stepped.Filter()->TDSPFilter::Glide(b.data(), steps.data(), int(steps.size()));
            ASSERT_EQ(a, b) << "type " << type << ", pass " << pass;
        }
        EXPECT_EQ(batched.Filter()->CutoffInt, stepped.Filter()->CutoffInt) << "type " << type;
        EXPECT_EQ(batched.Filter()->ResonanceInt, stepped.Filter()->ResonanceInt)
            << "type " << type;
    }
}

// The glide moves the response within the block: a band pass tuned away from a tone and then
// onto it lets the tone grow through the block instead of meeting the new filter at its first
// sample, and its first samples still sound much as the old setting did.
TEST_F(MultiFilterTest, AGlideSpreadsAJumpAcrossTheBlock) {
    const auto run = [&](bool glide) {
        TDSPMultiFilter slot;
        slot.SetRateInfo(&Info);
        slot.SetType(23);
        slot.Filter()->SetCutoff(200.0);
        slot.Filter()->SetResonance(0.8);
        std::vector<double> out;
        for (int block = 0; block < 40; ++block) {
            if (block == 30) {
                if (!glide)
                    slot.Clear(); // takes the new cutoff at once
                slot.Filter()->SetCutoff(4000.0);
            }
            std::vector<double> x(44);
            for (int i = 0; i < 44; ++i)
                x[std::size_t(i)] = std::sin(2.0 * M_PI * 4000.0 * (block * 44 + i) / 44100.0);
            slot.ProcessBlock(x.data());
            out.insert(out.end(), x.begin(), x.end());
        }
        return out;
    };
    const std::vector<double> glided = run(true);
    const auto peak = [](const std::vector<double>& y, std::size_t from, std::size_t to) {
        double most = 0.0;
        for (std::size_t i = from; i < to; ++i)
            most = std::max(most, std::fabs(y[i]));
        return most;
    };
    const std::size_t change = 30 * 44;
    const double before = peak(glided, change - 44, change);
    // The first step of the block still stands near the old cutoff; the tone grows later.
    EXPECT_LT(peak(glided, change, change + 4), 2.0 * before);
    EXPECT_GT(peak(glided, change + 44, change + 88), 4.0 * before);
    const std::vector<double> stepped = run(false);
    EXPECT_GT(peak(stepped, change, change + 4), peak(glided, change, change + 4));
}

} // namespace
} // namespace brindle::test
