#pragma once
// The effect engine: the rack of seven units with six effect LFOs and the output filter, the
// conversion of every engine parameter into unit settings, the host-block scheduler that runs
// one-millisecond sub-blocks through input stage, rack and output stage, the modulation matrix
// and the tuner tone.

#include "engine/EffectRack.h"
#include "engine/EngineParams.h"
#include "engine/HostRings.h"
#include "engine/ModDestinations.h"
#include "engine/OutputStage.h"
#include "engine/SwitchFade.h"
#include "engine/TunerTone.h"
#include "host/PluginX.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace brindle {

class TOrvaneGFXSynth : public TDSPPLuginX {
public:
    static constexpr int kSlotCount = 16;
    // Sub-blocks (milliseconds) without any sign of activity after which the chain stops,
    // unless the tail limit is longer.
    static constexpr int kIdleLimitMs = 2500;
    // Sub-blocks the chain runs on after its last signal, unless the delay needs longer.
    static constexpr int kTailLimit = 375;
    // Shift lines hold 255 milliseconds.
    static constexpr int kShiftLineMs = 255;

    TOrvaneGFXSynth();
    ~TOrvaneGFXSynth() override;

    const char* ClassName() const override { return "TOrvaneGFXSynth"; }

    // Host, editor, MIDI and refresh threads: the parameter's effect on the rack.
    void ParamChanged(int Index) override;
    std::string GetParamDisplay(int Index, double Value) override;

    // The engine's layer of the plug-in menu: the earlier layers, then the "Tuner" submenu
    // (TunerMenu.cpp). User-interface thread.
    void BuildMenu(TMenuItem& Root, bool LeftButton) override;
    // Caption of a tuner note: name (two characters) and octave, "C 5" for note 60.
    static std::string TunerNoteCaption(int Note);

    // Modulation destination entry `number` (0..133): its name, or empty text.
    static std::string DestinationName(int number);

    // The engine's state as tests and tools see it, read between blocks (the tuner's settings
    // are atomics any thread may set).
    TEffectRack& GetRack() { return Rack; }
    TTunerTone& GetTuner() { return Tuner; }
    const TTunerTone& GetTuner() const { return Tuner; }
    double GetPreGain() const { return PreGain; }
    bool IsPreGainActive() const { return PreGainActive; }
    double GetOutputGain() const { return OutputGain; }
    bool IsOutputGainActive() const { return OutputGainActive; }
    // The pre-shift line of Channel (0 left, 1 right).
    const TShiftLine& GetPreShift(int Channel) const {
        return Channel == 0 ? PreShiftL : PreShiftR;
    }
    std::int32_t GetProcessType() const { return ProcessType; }
    bool IsMatrixActive() const { return MatrixActive; }
    // Sub-blocks since the last sign of activity, the tail the chain runs on after its last
    // signal, and the sub-blocks since that signal.
    std::int32_t GetIdleCounter() const { return IdleCounter; }
    std::int32_t GetTailLimit() const { return TailLimit; }
    std::int32_t GetTailCounter() const { return TailCounter; }

private:
    // The tail counter comes first: the rack's reverb keeps a reference to it.
    std::int32_t TailCounter = 0;
    TEffectRack Rack;
    TTunerTone Tuner;
    bool EffectsOn = true;
    double PreGain = 1.0, PostGain = 1.0;
    bool PreGainActive = false, PostGainActive = false;
    std::int32_t ProcessType = 0;               // 0 series, 1 parallel
    std::array<std::uint8_t, 8> ChannelModes{}; // by TParamUnit
    TLimiter Limiter;
    double OutputGain = 1.0;
    bool OutputGainActive = false;
    TGainGlide OutputGlide; // "Output Gain" moving across a sub-block
    bool OutFilterOn = false;
    std::uint8_t ModCCMode = 0;
    float ModCCAmount = 0.0f;
    std::array<float, kModDestinationCount> BaseValues{};
    bool RegistrationDone = false;
    std::int32_t IdleCounter = 0;
    std::int32_t TailLimit = kTailLimit;
    double EngineTempo = 0.0;
    bool MatrixActive = false;
    TShiftLine PreShiftL, PreShiftR, PostShiftL, PostShiftR;
    TVolumePan VolumePan;
    THostRings Rings;
    // Mute, bypass and "FxPower" switch over a short fade while audio plays; at once before the
    // first sub-block and after a restart (FadesLive false).
    TSwitchFade MuteFade, BypassFade, PowerFade;
    bool FadesLive = false;
    // The output gate: open (1) while the output is above its threshold and for a hold time
    // after; sub-blocks below the threshold since it last was above.
    TSwitchFade GateFade;
    std::int32_t GateQuiet = 0;
    // Unit order and series/parallel changes while audio plays: the rack's output fades out,
    // the playing order and type take the new ones at the bottom of the dip, and it fades back
    // in (on = the rack's output at full level). Both sides cannot run at once: the units hold
    // one state each. PlayingProcessType is the type the rack runs.
    TSwitchFade TopologyFade;
    // A program change or a load while audio plays: the output fades out (on = dipped), the
    // new values reach the engine at the bottom, and it fades back in.
    TSwitchFade ProgramDip;
    std::int32_t PlayingProcessType = 0;
    std::vector<double> TopologyGains; // one sub-block

protected:
    void RegisterParams() override;
    void ParamsRegistered() override;
    void AllocateRings(int Inputs, int Outputs) override;
    void VolumePanChanged() override;
    void ProcessBlock(float** Inputs, float** Outputs, std::int32_t SampleFrames,
                      bool Replacing) override;
    void UpdateHostTime() override;
    void SampleRateChanged() override;
    void Upkeep() override;
    void BuildDefaultControllerMap(TParamCtrlMap& Map) override;

public:
    // effMainsChanged 1. A resume that follows a suspend starts the signal path afresh, as a
    // transport start expects (README, "Host notes"): the host rings, every unit's lines and
    // filters, the LFO phases, the shift lines, the limiter, the tuner's phase; the volume ramps
    // in from silence. Settings, programs and the MIDI controller state stay. So after a resume
    // the same settings and the same input give the same output, whatever was played before.
    // A resume without a suspend before it changes nothing. Any thread; takes the instance lock.
    void resume() override;

    // Notes are no voices here, but they count as activity: the chain wakes up. Audio thread.
    void NoteOn(int Channel, int Key, int Velocity) override;
    void NoteOff(int Channel, int Key, int Velocity) override;

private:
    void ApplyRateInfo();
    // The signal path of resume(); allocates nothing. Under the instance lock.
    void RestartSignal();
    void RunHostChunk(float* const* Inputs, float* const* Outputs, int Frames, bool Replacing);
    void RunSubBlock(int S);
    bool RunChain(int S);
    // The switch fades head for the switches' states, or take them at once while nothing plays.
    void FollowSwitches();
    // The playing order and series/parallel type follow the ones set, through a dip when the
    // change can be heard while audio plays (Live), else at once.
    void FollowTopology(bool Live);
    bool DeferRefresh() override;
    // At the bottom of a program dip, the waiting refresh applied and the way back up begun.
    void FollowProgramDip();
    void TakeTopology();
    // Every switch fade settled at its switch (nothing plays: a restart, a new rack, a new rate).
    void SettleSwitches();
    // OutputFrames faded toward Other (interleaved, or silence when null) by the fade's gains:
    // out = (1 - g) out + g other.
    void FadeOutputToward(TSwitchFade& Fade, const double* Other, int S);
    // Whether the sub-block passes the output gate, given whether it rises above the threshold.
    bool FollowGate(bool Above);
    // Sub-blocks the chain runs on after its last signal: longer with a long delay line.
    std::int32_t CurrentTailLimit() const;
    std::int32_t IdleLimit() const;
    void ShiftStage(TShiftLine& left, TShiftLine& right, double gain, bool gainActive, int S);
    void OutputStage(int S);
    double AppliedOutputGain() const;
    void ModulationStep();

    void ApplyEngineParam(int Index);
    void ApplyTarget(const TEngineParamDesc& row, int Index, double v, double converted);
    void SetEffectsOn(bool On);
    // Gain and whether it applies: not inside Low .. High, the dead band around unity.
    void SetGain(double& Gain, bool& Active, double Value, double Low, double High);
    void ApplyReset(int Index, int Rounded);
    // Set applied to the member of both output filters.
    template <class F> void ForOutFilters(F&& Set);
    void ApplyDestination(int Number, double X);
    void SetDestination(int Number, double X);
    void ApplyOrderIndex(TParamUnit Unit, int Position);
    void ApplyOrderSet();
    void ApplyShift(TShiftLine& left, TShiftLine& right, double tenthsOfMs);
    void ApplyChannelMode(TParamUnit Unit, int Mode);
    void ResetEffects();
    // The units and LFOs made anew. Under the instance lock and the upkeep lock.
    void RemakeRack();
    void RerouteSlot(int Slot, bool Source);
    std::uint8_t ChannelMode(TParamUnit Unit) const { return ChannelModes[std::size_t(Unit)]; }

    std::vector<double> InputFrames, OutputFrames; // interleaved stereo, one sub-block
    std::vector<double> WorkLeft, WorkRight;
    std::vector<double> FadeGains, DryLeft, DryRight; // one sub-block
    bool ClearRackWhenPowerOff = false; // "FxPower" went off: the units clear after its fade
    std::array<float, kEngineParamCount> ModSums{};
    std::array<std::uint8_t, kModDestinationCount> ModMarks{};
    // Destination (engine number) routed when each slot's source / destination was applied.
    std::array<std::int16_t, kSlotCount> SourceMemory{}, DestinationMemory{};
    // Each slot's amount as last read and its gain curve.
    struct TAmountGain {
        double Amount = 0.0, Gain = 0.0;
        bool Valid = false;
    };
    std::array<TAmountGain, kSlotCount> AmountGains{};
    double SlotAmount(int Slot, double Amount);
    bool SwapGuard = false;
};

} // namespace brindle
