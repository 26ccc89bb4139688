// The engine as the framework drives it: parameter changes become unit settings, the order
// swaps, gains and their dead bands, shifts, channel links, the modulation matrix and the reset.

#include "engine/Brindle.h"
#include "framework/ParamDisplay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace brindle {
namespace {

double TempoAnswer = 120.0;
int TempoFlags = vst::kVstTempoValid;
vst::VstTimeInfo TimeAnswer{};

std::intptr_t hostCallback(vst::AEffect*, std::int32_t opcode, std::int32_t, std::intptr_t, void*,
                           float) {
    if (opcode == vst::audioMasterVersion)
        return 2400;
    if (opcode == vst::audioMasterGetTime) {
        TimeAnswer.tempo = TempoAnswer;
        TimeAnswer.flags = TempoFlags;
        return reinterpret_cast<std::intptr_t>(&TimeAnswer);
    }
    return 0;
}

// Plug-in indices used below.
enum : int {
    FxPower = 10,
    PreShift = 11,
    ReverbIndex = 13,
    DistortionIndex = 14,
    DelayIndex = 16,
    PreAmp = 20,
    ReverbOn = 22,
    ReverbWetGain = 29,
    DistWetGain = 46,
    DstLF1Cutoff = 55,
    DstRF1Cutoff = 65,
    DistChnMode = 82,
    DlyL = 113,
    DlyR = 114,
    DlyChnMode = 132,
    ModOn = 233,
    Lfo1Frq = 234,
    Lfo1Amp = 240,
    Src1 = 252,
    Dst1 = 253,
    Amt1 = 254,
    Src2 = 255,
    Dst2 = 256,
    Amt2 = 257,
    ProcessType = 300,
    FxReset = 301,
    OutputGain = 307,
};

class Engine : public ::testing::Test {
protected:
    void SetUp() override {
        TempoAnswer = 120.0;
        TempoFlags = vst::kVstTempoValid;
        Plugin = std::make_unique<TBrindle>();
        Plugin->setAudioMaster(hostCallback);
        RunBlock(64); // the first block applies every parameter
    }

    void SetReal(int index, double value) { Plugin->SetParamReal(index, value); }
    void RunBlock(int frames, float level = 0.0f) {
        std::vector<float> l(std::size_t(frames), level), r(std::size_t(frames), level);
        float* io[2] = {l.data(), r.data()};
        Plugin->processReplacing(io, io, frames);
    }
    TEffectRack& Rack() { return Plugin->GetRack(); }

    std::unique_ptr<TBrindle> Plugin;
};

TEST_F(Engine, OrderSwapMovesTheDisplacedUnitAndItsIndexParameter) {
    // Defaults: distortion at 0, XFilter 1, phaser 2, chorus 3, delay 4, reverb 5, EQ 6.
    EXPECT_EQ(Rack().UnitAt(0), TParamUnit::Distortion);
    EXPECT_EQ(Rack().UnitAt(4), TParamUnit::Delay);
    SetReal(DelayIndex, 0);
    EXPECT_EQ(Rack().UnitAt(0), TParamUnit::Delay);
    EXPECT_EQ(Rack().UnitAt(4), TParamUnit::Distortion);
    EXPECT_EQ(Plugin->GetParamInt(DistortionIndex), 4);
    // An index outside 0..6 changes nothing.
    SetReal(ReverbIndex, 9);
    EXPECT_EQ(Rack().PositionOf(TParamUnit::Reverb), 5);
}

TEST_F(Engine, GainsAndTheirDeadBands) {
    struct Case {
        int index;
        double value, gain;
        bool active;
    } cases[] = {
        {PreAmp, 1000, 1.0, false},         {PreAmp, 1002, 1.01393, false},
        {PreAmp, 1003, 1.02101, true},      {PreAmp, 999, 0.99312, true},
        {PreAmp, -1000, -1.0, true},        {PreAmp, 0, 0.0, true},
        {OutputGain, 1001, 1.00693, false}, {OutputGain, 1002, 1.01393, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.index << " = " << c.value);
        SetReal(c.index, c.value);
        const bool pre = c.index == PreAmp;
        EXPECT_NEAR(pre ? Plugin->GetPreGain() : Plugin->GetOutputGain(), c.gain, 1e-4);
        EXPECT_EQ(pre ? Plugin->IsPreGainActive() : Plugin->IsOutputGainActive(), c.active);
    }
}

TEST_F(Engine, PreShiftDelaysOneChannel) {
    struct Case {
        double value;
        int left, right;
    } cases[] = {{1, 1, 1}, {100, 1, 441}, {-100, 441, 1}, {2550, 1, 11219}};
    for (const Case& c : cases) {
        SetReal(PreShift, c.value);
        EXPECT_EQ(Plugin->GetPreShift(0).Length, c.left) << c.value;
        EXPECT_EQ(Plugin->GetPreShift(1).Length, c.right) << c.value;
    }
}

TEST_F(Engine, ChannelModeOneLinksRightSettingsToTheLeft) {
    auto cutoff = [](TDSPMultiFilter& f) { return f.Filter()->Cutoff; };
    SetReal(DistChnMode, 1);
    SetReal(DstLF1Cutoff, 1000);
    EXPECT_DOUBLE_EQ(cutoff(Rack().Distortion->FilterL1), cutoff(Rack().Distortion->FilterR1));
    SetReal(DstRF1Cutoff, 3000); // the right parameter applies the left value again
    EXPECT_DOUBLE_EQ(cutoff(Rack().Distortion->FilterR1), cutoff(Rack().Distortion->FilterL1));
    SetReal(DistChnMode, 0); // the right parameter's own value returns
    EXPECT_NE(cutoff(Rack().Distortion->FilterR1), cutoff(Rack().Distortion->FilterL1));

    SetReal(DlyChnMode, 1);
    SetReal(DlyL, 200);
    SetReal(DlyR, 10);
    EXPECT_EQ(Rack().Delay->LengthR, Rack().Delay->LengthL);
}

TEST_F(Engine, ProcessTypeAboveOneIsSeries) {
    SetReal(ProcessType, 1);
    EXPECT_EQ(Plugin->GetProcessType(), 1);
    SetReal(ProcessType, 5);
    EXPECT_EQ(Plugin->GetProcessType(), 0);
}

TEST_F(Engine, ResetRecreatesUnitsAndReturnsToZero) {
    SetReal(ReverbWetGain, 500);
    const TDSPReverbX* before = Rack().Reverb.get();
    SetReal(FxReset, 60);
    EXPECT_EQ(Plugin->GetParamInt(FxReset), 0);
    EXPECT_NE(Rack().Reverb.get(), before);
    EXPECT_NEAR(Rack().Reverb->Gain, GainCurve(0.5), 1e-6); // settings survive the reset
    EXPECT_EQ(Plugin->GetParamInt(ReverbWetGain), 500);
}

// Modulation: the first slot routes FXLFO1 onto the reverb's wet gain.
class Modulation : public Engine {
protected:
    void SetUp() override {
        Engine::SetUp();
        SetReal(FxPower, 1);
        SetReal(ReverbOn, 1);
        SetReal(ReverbWetGain, 1000);
        SetReal(Lfo1Amp, 1000);
        SetReal(Src1, 1);
        SetReal(Dst1, 1); // "RvbGain"
        SetReal(Amt1, 1000);
        SetReal(ModOn, 1);
    }
    // Runs one sub-block with signal so the chain, and with it the matrix, runs.
    void Step() { RunBlock(Plugin->RateInfo->MsLength, 0.1f); }
};

TEST_F(Modulation, WetGainFollowsTheLfoAroundItsBase) {
    for (int i = 0; i < 20; ++i) {
        Step();
        const double lfo = Rack().Lfo(0).Out;
        // Base values and sums are single precision.
        EXPECT_NEAR(Rack().Reverb->Gain, 1.0 + lfo, 1e-5);
    }
}

TEST_F(Modulation, OppositeAmountsCancel) {
    SetReal(Src2, 1);
    SetReal(Dst2, 1);
    SetReal(Amt2, -1000);
    for (int i = 0; i < 10; ++i) {
        Step();
        EXPECT_NEAR(Rack().Reverb->Gain, 1.0, 1e-5);
    }
}

TEST_F(Modulation, ReroutingRestoresTheFormerDestination) {
    Step();
    Step();
    SetReal(Dst1, 12); // "DstGain": the reverb's gain goes back to its base at once
    EXPECT_NEAR(Rack().Reverb->Gain, 1.0, 1e-5);
    SetReal(Dst1, 200); // beyond the list: no destination
    Step();
    EXPECT_NEAR(Rack().Reverb->Gain, 1.0, 1e-5);
}

TEST_F(Modulation, SwitchingOffRestoresEveryRoutedDestination) {
    Step();
    Step();
    SetReal(ModOn, 0);
    Step();
    EXPECT_NEAR(Rack().Reverb->Gain, 1.0, 1e-5);
    EXPECT_FALSE(Plugin->IsMatrixActive());
}

TEST_F(Modulation, Lfo1AtNote57Makes220CyclesPer1000Steps) {
    SetReal(Lfo1Frq, 57);
    SetReal(Dst1, 12);
    int crossings = 0;
    double previous = Rack().Lfo(0).Out;
    for (int i = 0; i < 1000; ++i) {
        Step();
        const double out = Rack().Lfo(0).Out;
        crossings += previous < 0.0 && out >= 0.0;
        previous = out;
    }
    EXPECT_NEAR(crossings, 220, 2);
}

TEST_F(Engine, TempoIsHandedToTheUnitsOncePerChange) {
    EXPECT_FLOAT_EQ(Rack().Delay->Tempo, 120.0f);
    Rack().Delay->Tempo = 1.0f; // would be overwritten if the same tempo were handed again
    RunBlock(64);
    EXPECT_FLOAT_EQ(Rack().Delay->Tempo, 1.0f);
    TempoAnswer = 90.0;
    RunBlock(64);
    EXPECT_FLOAT_EQ(Rack().Delay->Tempo, 90.0f);
    TempoFlags = 0; // no valid tempo: nothing changes
    TempoAnswer = 60.0;
    RunBlock(64);
    EXPECT_FLOAT_EQ(Rack().Delay->Tempo, 90.0f);
}

TEST_F(Engine, DisplayTextsOfTheEngine) {
    struct Case {
        int index;
        double value;
        const char* text;
    } cases[] = {
        {ProcessType, 1, "Parallel"}, {258, 2, "FXLFO2"}, {Dst1, 1, "RvbGain"},
        {Dst1, 17, "DstPre"},         {Dst1, 200, ""},    {ReverbIndex, 3, "3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Plugin->GetParamDisplay(c.index, c.value), c.text) << c.index;
}

TEST_F(Engine, ChainStopsAfter2500MsOfSilenceAndRestartsOnTheFirstSample) {
    SetReal(0, 127); // volume
    for (int ms = 0; ms < 2600; ms += 10)
        RunBlock(441);
    EXPECT_GE(Plugin->GetIdleCounter(), TOrvaneGFXSynth::kIdleLimitMs);
    // A block whose first sample is 0.001 runs the chain in that very block.
    std::vector<float> l(512, 0.0f), r(512, 0.0f);
    l[0] = 0.001f;
    float* io[2] = {l.data(), r.data()};
    Plugin->processReplacing(io, io, 512);
    EXPECT_LT(Plugin->GetIdleCounter(), 20);
}

TEST_F(Engine, TheDelayLengthensTheTail) {
    SetReal(FxPower, 1);
    RunBlock(64, 0.1f);
    EXPECT_EQ(Plugin->GetTailLimit(), TOrvaneGFXSynth::kTailLimit);
    SetReal(109, 1); // "DlyOn"
    SetReal(110, 0); // milliseconds
    SetReal(DlyL, 2048);
    RunBlock(64, 0.1f);
    EXPECT_EQ(Plugin->GetTailLimit(), Rack().Delay->MaxDelayMs + 100);
    EXPECT_GE(Plugin->GetTailLimit(), 2048 + 100);
}

TEST_F(Engine, ReverbTailKeepsTheChainRunningThenStops) {
    SetReal(FxPower, 1);
    SetReal(ReverbOn, 1);
    SetReal(31, 200); // "Reverb Mix": all wet
    SetReal(23, 300); // "Reverb Time": a short tail
    RunBlock(4410, 0.5f);
    int audibleMs = 0;
    for (int ms = 0; ms < 20000; ++ms) {
        RunBlock(44);
        audibleMs += Plugin->GetTailCounter() <= 1;
    }
    EXPECT_GT(audibleMs, 50); // the tail carried signal for a while after the input stopped
    // Then the chain stopped: 375 sub-blocks after the last signal, and the engine went idle.
    EXPECT_GT(Plugin->GetTailCounter(), TOrvaneGFXSynth::kTailLimit);
    EXPECT_GE(Plugin->GetIdleCounter(), TOrvaneGFXSynth::kIdleLimitMs);
}

TEST_F(Engine, TunerAddsA440HzToneAndKeepsTheEngineAwake) {
    SetReal(0, 127);
    Plugin->GetTuner().On = true;
    Plugin->GetTuner().SetNote(69);
    const int frames = 44100;
    std::vector<float> l(frames, 0.0f), r(frames, 0.0f);
    float* io[2] = {l.data(), r.data()};
    Plugin->processReplacing(io, io, frames);
    int crossings = 0;
    for (int i = 1000; i < frames; ++i)
        crossings += l[std::size_t(i - 1)] < 0.0f && l[std::size_t(i)] >= 0.0f;
    EXPECT_NEAR(crossings, 440.0 * (frames - 1000) / 44100.0, 2);
    EXPECT_EQ(Plugin->GetIdleCounter(), 0);
}

TEST_F(Engine, NoTunerToneWhenBypassedOrMuted) {
    Plugin->GetTuner().On = true;
    for (int param : {4, 2}) { // "Bypass", "Mute"
        SetReal(param, 1);
        std::vector<float> l(4410, 0.0f), r(4410, 0.0f);
        float* io[2] = {l.data(), r.data()};
        Plugin->processReplacing(io, io, 4410);
        // Once the switch's fade (5 ms) is over.
        for (std::size_t i = 441; i < l.size(); ++i)
            ASSERT_EQ(l[i], 0.0f) << param << " frame " << i;
        SetReal(param, 0);
    }
}

} // namespace
} // namespace brindle
