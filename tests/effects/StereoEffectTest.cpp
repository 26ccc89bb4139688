// The stereo effect base: the output-stage gain computation, setter clamps and their no-op on
// unchanged values, input amounts, tempo and tick length, buffers, and the dry/wet mix.

#include "effects/StereoEffect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace brindle {
namespace {

// Counts the calls the setters make.
class ProbeEffect : public TDSPStereoEffect {
public:
    // Counts the call, then runs the base computation so the gain fields still get their values.
    void UpdateCoefficients() override {
        ++Updates;
        TDSPStereoEffect::UpdateCoefficients();
    }
    // Replaces the base ClearState instead of chaining to it, so a probe only counts clears.
    void ClearState() override { ++Clears; }
    void UpdateTiming() override {
        ++Timings;
        TDSPStereoEffect::UpdateTiming();
    }
    int Updates = 0, Clears = 0, Timings = 0;
};

// Pan, Gain, Mix and Dry are fed to the setters. The last three fields are the gains the cases
// expect: WetLeft = Pan·Gain·2·Mix, WetRight = (1 − Pan)·Gain·2·Mix, and dry = (1 − Mix)·Dry on
// both sides, each negated by its invert flag on the wet side.
struct GainCase {
    const char* Name;
    double Pan, Gain, Mix, Dry;
    bool InvertLeft, InvertRight;
    double WetLeft, WetRight, DryLeft;
};

// Worked example "invert both": wet left 0.25·2·2·0.5 = 0.5, negated to −0.5; wet right
// 0.75·2·2·0.5 = 1.5, negated to −1.5; dry (1 − 0.5)·1 = 0.5.
TEST(StereoEffect, GainComputation) {
    const GainCase cases[] = {
        {"pan right", 0, 1, 1, 1, false, false, 0, 2, 0},
        {"mix 0 keeps only dry", 0.5, 1, 0, 0.7, false, false, 0, 0, 0.7},
        {"invert left", 0.5, 1, 1, 1, true, false, -1, 1, 0},
        {"invert right", 0.5, 1, 1, 1, false, true, 1, -1, 0},
        {"invert both", 0.25, 2, 0.5, 1, true, true, -0.5, -1.5, 0.5},
        {"pan left", 1, 0.5, 1, 1, false, false, 1, 0, 0},
        {"negative gain", 0.5, -1, 0.5, -2, false, false, -0.5, -0.5, -1},
    };
    for (const GainCase& c : cases) {
        TDSPStereoEffect effect;
        effect.SetPan(c.Pan);
        effect.SetGain(c.Gain);
        effect.SetMix(c.Mix);
        effect.SetDry(c.Dry);
        effect.SetInvertLeft(c.InvertLeft);
        effect.SetInvertRight(c.InvertRight);
        effect.UpdateCoefficients();
        EXPECT_DOUBLE_EQ(effect.WetLeft, c.WetLeft) << c.Name;
        EXPECT_DOUBLE_EQ(effect.WetRight, c.WetRight) << c.Name;
        EXPECT_DOUBLE_EQ(effect.DryLeft, c.DryLeft) << c.Name;
        // A single expected dry value serves both sides, since the dry gain takes no part in pan
        // or invert.
        EXPECT_DOUBLE_EQ(effect.DryRight, c.DryLeft) << c.Name;
        // DryNegligible is set exactly when the dry gain's magnitude is under 1e-4, which the "mix
        // 0" and "pan" cases reach with a dry gain of 0.
        EXPECT_EQ(effect.DryNegligible, std::fabs(c.DryLeft) < 1e-4) << c.Name;
    }
}

// The defaults hold, but the gains stay 0 until a setter runs UpdateCoefficients.
TEST(StereoEffect, FreshUnitIsSilentUntilASetterRuns) {
    TDSPStereoEffect effect;
    EXPECT_EQ(effect.WetLeft, 0.0);
    EXPECT_EQ(effect.WetRight, 0.0);
    EXPECT_EQ(effect.DryLeft, 0.0);
    EXPECT_TRUE(effect.Enabled);
    EXPECT_EQ(effect.Mix, 0.4);
    EXPECT_EQ(effect.Pan, 0.4);
    EXPECT_EQ(effect.Gain, 0.6);
    EXPECT_FLOAT_EQ(effect.MsPerTick, 60000.0f / 120 / 120);
    effect.SetMix(0.5);
    EXPECT_DOUBLE_EQ(effect.WetLeft, 0.4 * 0.6 * 2 * 0.5);
    EXPECT_DOUBLE_EQ(effect.WetRight, 0.6 * 0.6 * 2 * 0.5);
    // A dry gain of (1 − 0.5)·1 means Dry defaults to 1.
    EXPECT_DOUBLE_EQ(effect.DryLeft, 0.5);
}

struct ClampCase {
    const char* Name;
    // Pointers to a setter and to the field it stores, so one loop can check every clamp.
    void (TDSPStereoEffect::*Set)(double);
    double TDSPStereoEffect::*Field;
    double Value, Stored;
};

// Gain and Dry are held to −32 .. 32, and Pan and Mix to 0 .. 1.
TEST(StereoEffect, SettersClamp) {
    const ClampCase cases[] = {
        {"gain high", &TDSPStereoEffect::SetGain, &TDSPStereoEffect::Gain, 40, 32},
        {"gain low", &TDSPStereoEffect::SetGain, &TDSPStereoEffect::Gain, -40, -32},
        {"dry high", &TDSPStereoEffect::SetDry, &TDSPStereoEffect::Dry, 33, 32},
        {"dry low", &TDSPStereoEffect::SetDry, &TDSPStereoEffect::Dry, -100, -32},
        {"pan low", &TDSPStereoEffect::SetPan, &TDSPStereoEffect::Pan, -0.2, 0},
        {"pan high", &TDSPStereoEffect::SetPan, &TDSPStereoEffect::Pan, 1.5, 1},
        {"mix high", &TDSPStereoEffect::SetMix, &TDSPStereoEffect::Mix, 2, 1},
        {"mix low", &TDSPStereoEffect::SetMix, &TDSPStereoEffect::Mix, -1, 0},
    };
    for (const ClampCase& c : cases) {
        ProbeEffect effect;
        (effect.*c.Set)(c.Value);
        EXPECT_EQ(effect.*c.Field, c.Stored) << c.Name;
        // A clamped value still differs from the default, so it triggers exactly one update.
        EXPECT_EQ(effect.Updates, 1) << c.Name;
    }
}

TEST(StereoEffect, UnchangedOrNaNValuesDoNothing) {
    ProbeEffect effect;
    // These calls repeat the defaults, so none of them counts as a change.
    effect.SetGain(0.6);
    effect.SetDry(1.0);
    effect.SetPan(0.4);
    effect.SetMix(0.4);
    effect.SetInvertLeft(false);
    effect.SetInvertRight(false);
    // A NaN is dropped and the stored value stays.
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    effect.SetGain(nan);
    effect.SetPan(nan);
    EXPECT_EQ(effect.Updates, 0);
    EXPECT_EQ(effect.Gain, 0.6);
    effect.SetEnabled(true);
    EXPECT_EQ(effect.Clears, 0);
    effect.SetEnabled(false);
    effect.SetEnabled(true);
    // Each real change of Enabled clears the state, in either direction.
    EXPECT_EQ(effect.Clears, 2);
    // Time unit 0 is the default, so UpdateTiming runs only for 1.
    effect.SetTimeUnit(0);
    EXPECT_EQ(effect.Timings, 0);
    effect.SetTimeUnit(1);
    EXPECT_EQ(effect.Timings, 1);
}

TEST(StereoEffect, TempoSetsMillisecondsPerTick) {
    ProbeEffect effect;
    // Tempo 120 is the default and runs no timing update.
    effect.SetTempo(120);
    EXPECT_EQ(effect.Timings, 0);
    effect.SetTempo(60);
    EXPECT_FLOAT_EQ(effect.MsPerTick, 60000.0f / 60 / 120);
    effect.SetTempo(0);
    // A tempo of 0 leaves a floor of 0.0001 ms per tick rather than a division by zero.
    EXPECT_FLOAT_EQ(effect.MsPerTick, 0.0001f);
    EXPECT_EQ(effect.Timings, 2);
}

// InputVolume is the input amount times the master amount.
TEST(StereoEffect, InputVolumeIsTheProductOfBothAmounts) {
    TDSPStereoEffect effect;
    effect.SetInputAmount(0.5);
    EXPECT_DOUBLE_EQ(effect.InputVolume, 0.5);
    effect.SetMasterInputAmount(0.25);
    EXPECT_DOUBLE_EQ(effect.InputVolume, 0.125);
    effect.SetInputAmount(2);
    // 2 × 0.25 = 0.5, so an input amount of 2 is kept as given.
    EXPECT_DOUBLE_EQ(effect.InputVolume, 0.5);
}

TEST(StereoEffect, RateSetsBuffersAndRampStep) {
    TDSPRateInfo info = MakeRateInfo(48000, 48);
    TDSPStereoEffect plain, extra;
    // Must be set before SetRateInfo, which allocates the extra buffers.
    extra.UseExtraBuffers = true;
    plain.SetRateInfo(&info);
    extra.SetRateInfo(&info);
    // The ramp spans one block: 1 / 48 for a 48-sample block.
    EXPECT_DOUBLE_EQ(plain.RampStep, 1.0 / 48);
    for (TDSPStereoEffect* effect : {&plain, &extra}) {
        ASSERT_NE(effect->WorkLeft, nullptr);
        ASSERT_NE(effect->WorkRight, nullptr);
        for (int i = 0; i < info.BufferLength; ++i)
            ASSERT_EQ(effect->WorkLeft[i] + effect->WorkRight[i], 0.0);
    }
    EXPECT_EQ(plain.ExtraLeft, nullptr);
    ASSERT_NE(extra.ExtraLeft, nullptr);
    ASSERT_NE(extra.ExtraRight, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(extra.ExtraLeft) % 16, 0u);
    // Writes the last sample of ExtraRight, so the buffer must hold at least BufferLength values.
    extra.ExtraRight[info.BufferLength - 1] = 1.0;
}

// A bare output stage at 44.1 kHz: centred, wet gain 1, the given mix and dry gain.
struct TOutputStage {
    TDSPRateInfo Info = MakeRateInfo(44100, 44);
    TDSPStereoEffect Effect;
    TOutputStage(double Mix, double Dry) {
        Effect.SetRateInfo(&Info);
        Effect.SetPan(0.5);
        Effect.SetGain(1);
        Effect.SetMix(Mix);
        Effect.SetDry(Dry);
    }
};

TEST(StereoEffect, MixOutputAddsWetToScaledDry) {
    TOutputStage stage(0.25, 2);
    TDSPStereoEffect& effect = stage.Effect;
    std::vector<double> left(44, 1.0), right(44, -1.0), wetLeft(44, 4.0), wetRight(44, 8.0);
    // MixOutput writes in place: each sample becomes dry times the dry gain plus wet times the wet
    // gain.
    effect.MixOutput(left.data(), right.data(), wetLeft.data(), wetRight.data(),
                     effect.BlockGains());
    // Dry gain (1 - 0.25) * 2 = 1.5, wet gain 0.5 * 1 * 2 * 0.25 = 0.25 on each side.
    EXPECT_DOUBLE_EQ(left[43], 1.5 + 1.0);
    // −1·1.5 + 8·0.25 = 0.5.
    EXPECT_DOUBLE_EQ(right[0], -1.5 + 2.0);
}

// While audio plays, a gain changed between blocks moves across the next block in equal steps
// from its old value to its new one; held, or while nothing plays, it is the plain value.
TEST(StereoEffect, ChangedOutputGainsGlideAcrossTheNextBlock) {
    TOutputStage stage(0.5, 1);
    TDSPStereoEffect& effect = stage.Effect;
    effect.SettleGains(); // as the rack does while a unit does not run
    effect.RackPlaying = true;
    // With the wet input at 0, the left output equals the dry gain applied to each sample.
    const auto mixOnes = [&] {
        std::vector<double> left(44, 1.0), right(44, 1.0), wet(44, 0.0);
        effect.MixOutput(left.data(), right.data(), wet.data(), wet.data(), effect.BlockGains());
        return left; // the dry gain, sample by sample
    };
    for (double v : mixOnes())
        EXPECT_EQ(v, 0.5); // held
    effect.SetMix(0.0); // dry gain 0.5 -> 1
    const std::vector<double> moving = mixOnes();
    for (std::size_t i = 0; i < moving.size(); ++i)
        EXPECT_NEAR(moving[i], 0.5 + 0.5 * double(i + 1) / 44.0, 1e-15) << i;
    for (double v : mixOnes())
        EXPECT_EQ(v, 1.0); // held again: exactly the new value
    // With RackPlaying false, the next block applies the new gain without a glide.
    effect.RackPlaying = false;
    effect.SetMix(0.5);
    for (double v : mixOnes())
        EXPECT_EQ(v, 0.5); // nothing plays: at once
}

} // namespace
} // namespace brindle
