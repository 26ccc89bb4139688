// The MIDI controller state: defaults, derived values and the combined factors.

#include "midimap/ControllerState.h"

#include <gtest/gtest.h>

namespace brindle {
namespace {

// Every entry is set to 0.3 first, so the check proves that SetDefaults overwrites each value
// rather than relying on the zeros of a fresh object.
TEST(ControllerState, DefaultsOfAReset) {
    TMidiControllerState s;
    s.Values.fill(0.3);
    s.KeyValues.fill(0.3);
    s.SetDefaults();
    for (int n = 0; n < kInternalCount; ++n) {
        double expected = 0.0;
        switch (n) {
        case 7:
        case 11:
            expected = 1.0;
            break;
        case 8:
        case 10:
        case 130:
        case 132:
        case 133:
            expected = 0.5;
            break;
        case 131:
            // MSB 2 and LSB 0 give 2 * 128 / 16384 = 0.015625, which BendRangeOf turns back into 2
            // semitones.
            expected = 2.0 * 128 / 16384;
            break;
        }
        EXPECT_EQ(s.Values[std::size_t(n)], expected) << n;
        // The 1.0 for numbers 72 to 75 is their 0 dB gain. Derive would give 0.001 for their
        // stored 0.0, so SetDefaults sets Derived itself.
        const bool decibel = n >= 72 && n <= 75;
        EXPECT_EQ(s.Derived[std::size_t(n)], decibel ? 1.0f : 0.0f) << n;
    }
    EXPECT_EQ(s.KeyValues[64], 0.0);
    EXPECT_EQ(s.Factor(7), 1.0);
    EXPECT_EQ(s.Factor(8), 0.5);
    EXPECT_EQ(s.Factor(10), 0.5);
    EXPECT_EQ(s.Factor(11), 1.0);
    EXPECT_EQ(s.Factor(1), 0.0);
    EXPECT_EQ(s.BalanceLeft, 1.0);
    EXPECT_EQ(s.BalanceRight, 1.0);
    EXPECT_EQ(s.PitchBendRange, 2.0);
    EXPECT_EQ(s.TuningOffset, 0.0);
    EXPECT_EQ(BendRangeOf(s.Values[131]), 2.0);
    EXPECT_EQ(TuningOffsetOf(s.Values[132], true), 0.0);
}

TEST(ControllerState, DerivedValuesByKind) {
    struct TCase {
        int Number;
        double Value;
        float Derived;
    };
    // The decibel kind maps v to 80v - 60 dB and then to 10^(dB / 20), so 0.75 gives 0 dB, 0.0
    // gives -60 dB and 1.0 gives +20 dB.
    const TCase cases[] = {
        {72, 0.75, 1.0f},  // 10^((60 - 60) / 20): 0 dB
        {72, 0.0, 0.001f}, // -60 dB
        {75, 1.0, 10.0f},  // +20 dB
        {70, 0.25, -0.5f}, // bipolar 2v - 1
        {77, 1.0, 1.0f},   // bipolar
        {1, 0.3, 0.3f},    // plain
        {130, 0.5, 0.5f},  // plain
    };
    TMidiControllerState s;
    for (const TCase& c : cases) {
        s.Values[std::size_t(c.Number)] = c.Value;
        s.Derive(c.Number);
        EXPECT_NEAR(s.Derived[std::size_t(c.Number)], c.Derived, 1e-6f) << c.Number;
    }
}

TEST(ControllerState, VolumeCombinesItsFinePartnerAndIsLimited) {
    TMidiControllerState s;
    s.Values[7] = 1.0;
    s.Values[39] = 0.5;
    // The factor is coarse + fine / 127, capped at 1.0. Here 1.0 + 0.5 / 127 is capped to 1.0, and
    // changing the fine number 39 still reports a volume change.
    EXPECT_EQ(s.UpdateFactors(39, false, false), unsigned(kFactorVolume));
    EXPECT_EQ(s.Factor(7), 1.0);
    s.Values[7] = 0.5;
    s.Values[39] = 1.0;
    s.UpdateFactors(7, false, false);
    EXPECT_DOUBLE_EQ(s.Factor(7), 0.5 + 1.0 / 127);
    // Driven by the parameter: the factor stays and nothing is to be applied.
    s.Values[7] = 0.1;
    // With the first flag set, number 7 keeps its previous factor and asks for nothing.
    EXPECT_EQ(s.UpdateFactors(7, true, false), unsigned(kFactorNone));
    EXPECT_DOUBLE_EQ(s.Factor(7), 0.5 + 1.0 / 127);
    s.Values[11] = 0.25;
    // Number 11 still updates with both flags set.
    EXPECT_EQ(s.UpdateFactors(11, true, true), unsigned(kFactorVolume));
    EXPECT_EQ(s.Factor(11), 0.25);
}

TEST(ControllerState, BalanceFactors) {
    struct TCase {
        double Coarse, Fine;
        double Left, Right;
    };
    // With d = coarse + fine / 127 - 0.5, a positive d gives right = 1 + 2d and left = 1 - d / 2.
    // For example, coarse 1.0 gives d = 0.5, so right is 2.0 and left is 0.75. A negative d
    // mirrors this, so coarse 0.25 gives left 1.5 and right 0.875.
    const TCase cases[] = {
        {1.0, 0.0, 0.75, 2.0},
        {0.25, 0.0, 1.5, 0.875},
        {0.5, 0.0, 1.0, 1.0},
        {0.0, 0.0, 2.0, 0.75},
        // The unlimited sum 1 + 1/127 goes a little beyond the full right.
        {1.0, 1.0, 1.0 - (0.5 + 1.0 / 127) * 0.5, (0.5 + 1.0 / 127) * 2.0 + 1.0},
    };
    for (const TCase& c : cases) {
        TMidiControllerState s;
        s.Values[8] = c.Coarse;
        s.Values[40] = c.Fine;
        EXPECT_EQ(s.UpdateFactors(40, false, false), unsigned(kFactorPan));
        EXPECT_DOUBLE_EQ(s.BalanceLeft, c.Left) << c.Coarse;
        EXPECT_DOUBLE_EQ(s.BalanceRight, c.Right) << c.Coarse;
    }
}

TEST(ControllerState, PanAndTuning) {
    TMidiControllerState s;
    s.Values[10] = 0.0;
    EXPECT_EQ(s.UpdateFactors(10, false, false), unsigned(kFactorPan));
    EXPECT_EQ(s.Factor(10), 0.0);
    s.Values[10] = 1.0;
    // With the third flag set, pan keeps its 0.0 factor and reports nothing.
    EXPECT_EQ(s.UpdateFactors(10, false, true), unsigned(kFactorNone));
    EXPECT_EQ(s.Factor(10), 0.0);
    // Fine tune: r = 8192 + 2 * 128 + 25 gives 2 semitones and 25 cents.
    s.Values[132] = (8192 + 256 + 25) / 16384.0;
    EXPECT_EQ(s.UpdateFactors(132, false, false), unsigned(kFactorTuning));
    EXPECT_DOUBLE_EQ(s.TuningOffset, 2.25);
    // Coarse tune replaces it: only whole semitones.
    s.Values[133] = (8192 - 3 * 128 + 100) / 16384.0;
    // The raw value is 7908 = 8192 - 384 + 100, so MSB -3 and LSB 100. The LSB is dropped, which
    // leaves -3.0.
    s.UpdateFactors(133, false, false);
    EXPECT_DOUBLE_EQ(s.TuningOffset, -3.0);
    // Pitch-bend range: MSB 12, LSB 64.
    EXPECT_DOUBLE_EQ(BendRangeOf((12 * 128 + 64) / 16384.0), 12.0 + 64.0 / 127.0);
    // Numbers without a factor ask for nothing.
    EXPECT_EQ(s.UpdateFactors(3, false, false), unsigned(kFactorNone));
    EXPECT_EQ(s.UpdateFactors(64, false, false), unsigned(kFactorNone));
}

TEST(ControllerState, Names) {
    EXPECT_EQ(InternalControllerName(7), "Volume Coarse");
    EXPECT_EQ(InternalControllerName(66), "Sustenento On/Off");
    EXPECT_EQ(InternalControllerName(133), "RPN Coarse Tune");
    // Number 3 lies within the range but has no name. 134 and -1 lie outside it, and all three
    // give an empty name.
    EXPECT_TRUE(InternalControllerName(3).empty());
    EXPECT_TRUE(InternalControllerName(134).empty());
    EXPECT_TRUE(InternalControllerName(-1).empty());
}

} // namespace
} // namespace brindle
