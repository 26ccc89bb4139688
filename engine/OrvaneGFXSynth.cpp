#include "engine/OrvaneGFXSynth.h"

#include "engine/EngineParamTable.h"
#include "engine/UnitSetters.h"

#include "dsp/AudioThread.h"
#include "dsp/Rounding.h"
#include "dsp/Saturation.h"
#include "dsp/VectorTypes.h"

#include "framework/ParamDisplay.h"
#include "framework/StandardParams.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace brindle {

namespace {

// Host blocks are run in pieces no longer than this, so a piece never overruns the rings.
constexpr int kMaxHostChunk = 2048;
// Signal thresholds: any input sample above the first carries signal into the chain; the
// chain's output must exceed the second to count as signal.
constexpr double kInputSignal = 0.00001;
constexpr double kOutputSignal = 0.0005;
// The output gate closes once the output has stayed below kOutputSignal this long (sub-blocks,
// one millisecond each), fading over a switch fade: a tail ends once, smoothly.
constexpr int kGateHoldMs = 50;
// Parameter value at or above which "FX Reset" resets the effects.
constexpr int kResetThreshold = 50;

// Plug-in indices of the modulation switch and of the first slot's source; each slot has three
// parameters: source, destination, amount.
constexpr int kModOnParam = param_table::PluginIndexNamed("FXMod On/Off");
constexpr int kFirstSlotParam = param_table::PluginIndexNamed("FXMod Src1");
static_assert(param_table::PluginIndexNamed("FX Mod Dst1") == kFirstSlotParam + 1 &&
              param_table::PluginIndexNamed("FXMod Amt1") == kFirstSlotParam + 2 &&
              param_table::PluginIndexNamed("FXMod Src2") == kFirstSlotParam + 3 &&
              param_table::PluginIndexNamed("FXMod Amt16") == kFirstSlotParam + 47);

// Plug-in index of each unit's order parameter, by TParamUnit.
constexpr const auto& kOrderIndexParam = param_table::kOrderIndexParams;

bool insideDeadBand(double gain, double low, double high) {
    return gain > low && gain < high;
}

// Levels of a sub-block: the largest magnitude of any sample (a NaN is passed over, as it
// compares false with any threshold) and the sum of magnitudes (not finite when a sample is not).
struct TFrameLevels {
    double Peak = 0.0, Sum = 0.0;
};

// Each frame is one two-lane vector, the left sample in lane 0: the lanes keep their own peak
// and sum, joined at the end.
struct TLaneLevels {
    TDoublePair Peak = {0.0, 0.0}, Sum = {0.0, 0.0};

    void Add(TDoublePair Frame) {
        const TDoublePair magnitude =
            TDoublePair(TInt64Pair(Frame) & ~TInt64Pair{kSignBit, kSignBit});
        Sum += magnitude;
        Peak = magnitude > Peak ? magnitude : Peak;
    }
    TFrameLevels Joined() const { return {std::max(Peak[0], Peak[1]), Sum[0] + Sum[1]}; }

    static constexpr std::int64_t kSignBit = std::int64_t(1) << 63;
};

// S interleaved frames split into the two channel rows; with Measured, their levels (else none).
template <bool Measured = true>
TFrameLevels splitFrames(const double* Frames, double* Left, double* Right, int S) {
    TLaneLevels levels;
    for (int i = 0; i < S; ++i) {
        const double left = Frames[2 * i], right = Frames[2 * i + 1];
        Left[i] = left;
        Right[i] = right;
        if constexpr (Measured)
            levels.Add(TDoublePair{left, right});
    }
    return levels.Joined();
}

// The two channel rows interleaved into S frames; with Measured, their levels (else none).
template <bool Measured = true>
TFrameLevels joinFrames(const double* Left, const double* Right, double* Frames, int S) {
    TLaneLevels levels;
    for (int i = 0; i < S; ++i) {
        const TDoublePair frame = {Left[i], Right[i]};
        std::memcpy(Frames + 2 * i, &frame, sizeof frame);
        if constexpr (Measured)
            levels.Add(frame);
    }
    return levels.Joined();
}

} // namespace

TOrvaneGFXSynth::TOrvaneGFXSynth() : Rack(TailCounter) {
    ApplyRateInfo();
}

TOrvaneGFXSynth::~TOrvaneGFXSynth() = default;

// ---------------------------------------------------------------------------------------------
// Registration and rate.

void TOrvaneGFXSynth::RegisterParams() {
    const auto rows = EngineParams();
    for (int number = 0; number < kEngineParamCount; ++number) {
        TParamInfo* info = GetParamInfo(PluginIndexOf(number));
        if (!info)
            continue;
        const TEngineParamDesc& row = rows[std::size_t(number)];
        switch (row.Registration) {
        case TParamRegistration::Plain:
            SetParamInfo(*info, row.Kind, row.Name, row.Default, row.Min, row.Max, row.Description);
            break;
        case TParamRegistration::Step:
            SetParamInfoStep(*info, row.Kind, row.Name, row.Default, row.Min, row.Max, row.Step,
                             row.Description);
            break;
        case TParamRegistration::Real:
            SetParamInfoReal(*info, row.Kind, row.Name, row.Default, row.Min, row.Max,
                             float(row.Min), float(row.Max), row.Step, row.Description);
            break;
        }
        info->NotInProgram = row.NotInProgram;
    }
}

void TOrvaneGFXSynth::ParamsRegistered() {
    RegistrationDone = true;
}

void TOrvaneGFXSynth::AllocateRings(int /*Inputs*/, int /*Outputs*/) {
    Rings.Allocate(RateInfo->MsLength);
    SetLatency(Rings.Lag);
}

void TOrvaneGFXSynth::SampleRateChanged() {
    std::lock_guard lock(LockObject());
    ApplyRateInfo();
    // The units came back cleared, as a new instance's do; so do the engine's own signal
    // states, and the volume ramps in again from silence.
    TailCounter = 0;
    IdleCounter = 0;
    Limiter.Follower = Limiter.Smoother = 0.0;
    VolumePan = TVolumePan{};
    VolumePanChanged();
    // Line lengths, filter coefficients, shifts and time constants all count samples of the
    // old rate: every parameter is applied again at the start of the next block, exactly as a
    // new instance applies them in its first block.
    MarkFullRefresh();
    // The output lags by the rings' lag, which a higher rate lengthens.
    SetLatency(Rings.Lag);
}

void TOrvaneGFXSynth::resume() {
    if (IsSuspended()) {
        // What waited for a block (changes made while audio ran, a program, a load) reaches the
        // engine first, so the restart leaves the same state whatever was queued.
        ApplyDeferredBetweenBlocks();
        std::lock_guard lock(LockObject());
        RestartSignal();
    }
    TDSPPLuginX::resume();
}

void TOrvaneGFXSynth::RestartSignal() {
    Rings.Allocate(Rings.Lag); // zeros, and the output lagging the input by one sub-block again
    Rack.RestartSignal();
    for (TShiftLine* line : {&PreShiftL, &PreShiftR, &PostShiftL, &PostShiftR})
        line->Clear();
    Limiter.Follower = Limiter.Smoother = 0.0;
    Tuner.Phase = 0.0;
    TailCounter = 0;
    IdleCounter = 0;
    VolumePan = TVolumePan{};
    VolumePanChanged();
    SettleSwitches();
}

void TOrvaneGFXSynth::SettleSwitches() {
    FadesLive = false;
    Rack.FadesLive = false;
    GateFade.Jump(false);
    GateQuiet = 0;
    TakeTopology();
    TopologyFade.Jump(true);
    ProgramDip.Jump(false); // a refresh it waited for comes with the next block, at once
}

void TOrvaneGFXSynth::FollowSwitches() {
    // Nothing has played since the last restart, or the chain stands idle: nothing to fade.
    const bool live = FadesLive && IdleCounter < IdleLimit();
    const std::pair<TSwitchFade*, bool> switches[] = {
        {&MuteFade, IsMuted()}, {&BypassFade, IsBypassed()}, {&PowerFade, EffectsOn}};
    for (const auto& [fade, state] : switches) {
        if (live)
            fade->Head(state);
        else
            fade->Jump(state);
    }
    if (ClearRackWhenPowerOff && PowerFade.SettledAt(false)) {
        ClearRackWhenPowerOff = false;
        Rack.ClearAllStates();
    }
    Rack.FadesLive = live;
    FollowTopology(live);
}

void TOrvaneGFXSynth::FollowTopology(bool Live) {
    const bool typeChange = ProcessType != PlayingProcessType;
    if (!typeChange && !Rack.OrderPending()) {
        if (Live)
            TopologyFade.Head(true); // a change taken back during its dip
        else
            TopologyFade.Jump(true);
        return;
    }
    // Parallel units are summed, so their order is never heard; nor is the rack while it is
    // switched off, bypassed or muted.
    const bool rackHeard =
        !PowerFade.SettledAt(false) && !BypassFade.SettledAt(true) && !MuteFade.SettledAt(true);
    const bool audible =
        rackHeard &&
        (typeChange ? Rack.AnyUnitSounds() : PlayingProcessType != 1 && Rack.OrderChangeAudible());
    if (!Live || !audible) {
        TakeTopology();
        if (!Live)
            TopologyFade.Jump(true);
        return;
    }
    if (TopologyFade.SettledAt(false)) {
        TakeTopology();
        TopologyFade.Head(true);
    } else {
        TopologyFade.Head(false);
    }
}

bool TOrvaneGFXSynth::DeferRefresh() {
    // Nothing plays, or nothing is heard: the new values may come at once.
    if (!FadesLive || IdleCounter >= IdleLimit() || MuteFade.SettledAt(true))
        return false;
    ProgramDip.Head(true);
    return !ProgramDip.SettledAt(true);
}

void TOrvaneGFXSynth::FollowProgramDip() {
    if (!ProgramDip.SettledAt(true))
        return;
    ApplyRefresh();
    ProgramDip.Head(false);
}

void TOrvaneGFXSynth::TakeTopology() {
    Rack.TakeOrder();
    PlayingProcessType = ProcessType;
}

void TOrvaneGFXSynth::FadeOutputToward(TSwitchFade& Fade, const double* Other, int S) {
    double* gains = FadeGains.data();
    Fade.Next(gains, S);
    double* frames = OutputFrames.data();
    for (int i = 0; i < S; ++i) {
        const double g = gains[i];
        for (int c = 2 * i; c < 2 * i + 2; ++c)
            frames[c] = (1.0 - g) * frames[c] + (Other ? g * Other[c] : 0.0);
    }
}

void TOrvaneGFXSynth::Upkeep() {
    Rack.Upkeep();
}

void TOrvaneGFXSynth::ApplyRateInfo() {
    const int S = RateInfo->MsLength;
    // The rings' lag is one sub-block of the new rate: shorter rings would hand the chain input
    // the host has not written yet, longer ones would keep a lag (and a latency) a new instance
    // does not have. What they held was audio of the old rate.
    if (S != Rings.Lag)
        Rings.Allocate(S);
    InputFrames.assign(std::size_t(2 * S), 0.0);
    OutputFrames.assign(std::size_t(2 * S), 0.0);
    WorkLeft.assign(std::size_t(RateInfo->BufferLength), 0.0);
    WorkRight.assign(std::size_t(RateInfo->BufferLength), 0.0);
    for (std::vector<double>* buffer : {&FadeGains, &TopologyGains, &DryLeft, &DryRight})
        buffer->assign(std::size_t(RateInfo->BufferLength), 0.0);
    const int fade = int(std::lround(TSwitchFade::kMilliseconds * S));
    for (TSwitchFade* f :
         {&MuteFade, &BypassFade, &PowerFade, &GateFade, &TopologyFade, &ProgramDip})
        f->SetLength(fade);
    SettleSwitches();
    for (TShiftLine* line : {&PreShiftL, &PreShiftR, &PostShiftL, &PostShiftR})
        line->Allocate(kShiftLineMs * S);
    Rack.SetRateInfo(RateInfo, float(EngineTempo));
}

// ---------------------------------------------------------------------------------------------
// Host blocks and sub-blocks.

void TOrvaneGFXSynth::ProcessBlock(float** Inputs, float** Outputs, std::int32_t SampleFrames,
                                   bool Replacing) {
    // A host that hands over missing channel buffers gets nothing written.
    if (!Outputs || !Outputs[0] || !Outputs[1] || !Inputs[0] || !Inputs[1])
        return;
    for (int done = 0; done < SampleFrames; done += kMaxHostChunk) {
        const int n = std::min<int>(kMaxHostChunk, SampleFrames - done);
        float* inputs[2] = {Inputs[0] + done, Inputs[1] + done};
        float* outputs[2] = {Outputs[0] + done, Outputs[1] + done};
        RunHostChunk(inputs, outputs, n, Replacing);
    }
    // Events stamped after the last sub-block (up to the late window) apply at the block's end.
    Midi().FeedRest();
}

void TOrvaneGFXSynth::RunHostChunk(float* const* Inputs, float* const* Outputs, int Frames,
                                   bool Replacing) {
    if (Rings.WriteInput(Inputs, Frames))
        IdleCounter = 0;
    const int S = RateInfo->MsLength;
    while (Rings.NeedsSubBlock(Frames)) {
        Rings.ReadSubBlock(InputFrames.data(), S);
        Midi().FeedSubBlock(S);
        FollowSwitches();
        FollowProgramDip();
        if (MuteFade.SettledAt(true) || IdleCounter >= IdleLimit()) {
            ++IdleCounter;
            Rings.WriteSubBlock(nullptr, S);
        } else {
            RunSubBlock(S);
            if (!MuteFade.Settled()) // muting fades out, unmuting fades in
                FadeOutputToward(MuteFade, nullptr, S);
            if (!ProgramDip.Settled())
                FadeOutputToward(ProgramDip, nullptr, S);
            Rings.WriteSubBlock(OutputFrames.data(), S);
            FadesLive = true;
        }
    }
    if (Rings.ReadOutput(Outputs, Frames, !Replacing))
        IdleCounter = 0;
}

void TOrvaneGFXSynth::RunSubBlock(int S) {
    if (BypassFade.SettledAt(true)) {
        std::copy_n(InputFrames.data(), 2 * S, OutputFrames.data());
        const bool signal = std::any_of(OutputFrames.begin(), OutputFrames.end(),
                                        [](double x) { return x != 0.0; });
        if (!signal)
            ++IdleCounter;
        return;
    }
    if (RunChain(S)) {
        VolumePan.Process(OutputFrames.data(), S);
        IdleCounter = 0;
    } else {
        ++IdleCounter;
    }
    if (!BypassFade.Settled()) { // the processed output and the input, crossfaded
        FadeOutputToward(BypassFade, InputFrames.data(), S);
        IdleCounter = 0;
    }
}

bool TOrvaneGFXSynth::RunChain(int S) {
    double* left = WorkLeft.data();
    double* right = WorkRight.data();
    const TFrameLevels input = splitFrames(InputFrames.data(), left, right, S);
    bool signal = input.Peak > kInputSignal;
    if (!std::isfinite(input.Sum)) [[unlikely]] {
        // A host sample that is not a number carries no signal: it becomes silence before it
        // reaches any line or filter.
        for (int i = 0; i < S; ++i) {
            left[i] = std::isfinite(left[i]) ? left[i] : 0.0;
            right[i] = std::isfinite(right[i]) ? right[i] : 0.0;
        }
    }
    if (!PowerFade.SettledAt(false)) {
        const bool fading = !PowerFade.Settled();
        if (fading) {
            std::copy_n(left, S, DryLeft.data());
            std::copy_n(right, S, DryRight.data());
        }
        if (signal || fading)
            TailCounter = 0;
        if (!TopologyFade.Settled()) {
            TopologyFade.Next(TopologyGains.data(), S);
            Rack.InputDip = TopologyGains.data();
        }
        TailLimit = CurrentTailLimit();
        if (TailCounter < TailLimit) {
            ModulationStep();
            ShiftStage(PreShiftL, PreShiftR, PreGain, PreGainActive, S);
            Rack.Distortion->SetOversample(Options.EffectiveOversample());
            if (PlayingProcessType == 1)
                Rack.ProcessParallel(left, right);
            else
                Rack.ProcessSeries(left, right);
            ShiftStage(PostShiftL, PostShiftR, PostGain, PostGainActive, S);
        }
        if (fading) { // the effects and the plain input, crossfaded
            double* gains = FadeGains.data();
            PowerFade.Next(gains, S);
            for (int i = 0; i < S; ++i) {
                left[i] = gains[i] * left[i] + (1.0 - gains[i]) * DryLeft[std::size_t(i)];
                right[i] = gains[i] * right[i] + (1.0 - gains[i]) * DryRight[std::size_t(i)];
            }
        }
        if (Rack.InputDip) { // a dip around a change of order or type
            for (int i = 0; i < S; ++i) {
                left[i] *= Rack.InputDip[i];
                right[i] *= Rack.InputDip[i];
            }
            Rack.InputDip = nullptr;
        }
    }
    bool above = joinFrames(left, right, OutputFrames.data(), S).Peak > kOutputSignal;
    signal = FollowGate(above);
    if (!signal)
        std::fill(OutputFrames.begin(), OutputFrames.end(), 0.0);
    if (Tuner.On) {
        Tuner.AddTo(OutputFrames.data(), S, RateInfo->SamplePeriod);
        signal = above = true;
    }
    if (above)
        TailCounter = 0;
    ++TailCounter;
    if (signal)
        OutputStage(S);
    else
        OutputGlide.Jump(AppliedOutputGain()); // silence has no gain to glide
    if (signal && !GateFade.Settled()) {       // the gate closing at the end of a tail
        double* gains = FadeGains.data();
        GateFade.Next(gains, S);
        for (int i = 0; i < 2 * S; ++i)
            OutputFrames[std::size_t(i)] *= gains[i / 2];
    }
    return signal;
}

bool TOrvaneGFXSynth::FollowGate(bool Above) {
    if (Above) {
        GateQuiet = 0;
        if (GateFade.SettledAt(false))
            GateFade.Jump(true); // opens at once: the signal starts at the threshold
        else
            GateFade.Head(true);
        return true;
    }
    if (GateFade.SettledAt(false))
        return false;
    if (++GateQuiet > kGateHoldMs)
        GateFade.Head(false);
    return true;
}

std::int32_t TOrvaneGFXSynth::CurrentTailLimit() const {
    return Rack.Delay->Enabled ? std::max(kTailLimit, Rack.Delay->MaxDelayMs + 100) : kTailLimit;
}

// The chain never goes idle while the effects could still hand out an echo or a tail: an echo
// held in a line while the chain stands still would come out late, with the next input.
std::int32_t TOrvaneGFXSynth::IdleLimit() const {
    return EffectsOn ? std::max(kIdleLimitMs, CurrentTailLimit()) : kIdleLimitMs;
}

void TOrvaneGFXSynth::ShiftStage(TShiftLine& left, TShiftLine& right, double gain, bool gainActive,
                                 int S) {
    const double g = gainActive ? gain : 1.0;
    if (left.Length > 1 || right.Length > 1) {
        left.Process(WorkLeft.data(), S, g);
        right.Process(WorkRight.data(), S, g);
    } else if (gainActive) {
        for (int i = 0; i < S; ++i) {
            WorkLeft[std::size_t(i)] *= gain;
            WorkRight[std::size_t(i)] *= gain;
        }
    }
}

// The gain the output stage applies: the limiter always scales by "Output Gain"; without it a
// gain within the dead band around 1 is left out.
double TOrvaneGFXSynth::AppliedOutputGain() const {
    return Limiter.Enabled || OutputGainActive ? OutputGain : 1.0;
}

void TOrvaneGFXSynth::OutputStage(int S) {
    double* frames = OutputFrames.data();
    if (OutFilterOn) {
        // Each channel through its filter in one call (the rack is done with the work rows).
        double* left = WorkLeft.data();
        double* right = WorkRight.data();
        splitFrames<false>(frames, left, right, S);
        Rack.OutFilterL.ProcessRange(left, 0, S);
        Rack.OutFilterR.ProcessRange(right, 0, S);
        joinFrames<false>(left, right, frames, S);
        Rack.OutFilterL.GuardState();
        Rack.OutFilterR.GuardState();
    }
    // A gain changed while audio plays glides there across this sub-block.
    const double target = AppliedOutputGain();
    const double* glide = nullptr;
    if (FadesLive)
        glide = OutputGlide.Next(target, S, FadeGains.data());
    else
        OutputGlide.Jump(target);
    if (Limiter.Enabled) {
        Limiter.Process(frames, S, OutputGain, glide);
    } else if (glide) {
        for (int i = 0; i < 2 * S; ++i)
            frames[i] *= glide[i / 2];
    } else if (OutputGainActive) {
        for (int i = 0; i < 2 * S; ++i)
            frames[i] *= OutputGain;
    }
    if (!std::isfinite(SumOfMagnitudes(frames, 2 * S))) [[unlikely]] {
        // Only a runaway of the output filter or the limiter's envelopes gets here: both
        // restart silent, and so does the sub-block.
        Rack.OutFilterL.Clear();
        Rack.OutFilterR.Clear();
        Limiter.Follower = Limiter.Smoother = 0.0;
        std::fill_n(frames, 2 * S, 0.0);
    }
}

// Output gains from "Volume" and "Pan" with the MIDI expression, volume, pan and balance. A MIDI
// volume (pan) that drives the parameter itself is not counted twice: its factor follows the
// parameter instead.
void TOrvaneGFXSynth::VolumePanChanged() {
    TMidiControllerState& midi = Midi().State();
    const double volume = GetParamNormalized(kParamVolume);
    const double pan = GetParamNormalized(kParamPan);
    double v = volume * midi.Factor(kInternalExpression);
    if (Midi().VolumeByParameter())
        midi.SetFactor(kInternalVolume, volume);
    else
        v *= midi.Factor(kInternalVolume);
    double left = (1.0 - pan) * 2.0;
    double right = pan * 2.0;
    if (Midi().PanByParameter()) {
        midi.SetFactor(kInternalPan, pan);
    } else {
        const double m = midi.Factor(kInternalPan);
        left *= (1.0 - m) * 2.0;
        right *= m * 2.0;
    }
    VolumePan.SetTargets(left * midi.BalanceLeft * v, right * midi.BalanceRight * v,
                         RateInfo->MsLength);
}

void TOrvaneGFXSynth::NoteOn(int Channel, int Key, int Velocity) {
    IdleCounter = 0;
    TDSPPLuginX::NoteOn(Channel, Key, Velocity);
}

void TOrvaneGFXSynth::NoteOff(int Channel, int Key, int Velocity) {
    IdleCounter = 0;
    TDSPPLuginX::NoteOff(Channel, Key, Velocity);
}

// The framework's defaults, then the engine's switches, resets and levels on NRPN 0 to 62.
void TOrvaneGFXSynth::BuildDefaultControllerMap(TParamCtrlMap& Map) {
    TDSPPLuginX::BuildDefaultControllerMap(Map);
    static constexpr std::int16_t kNrpnParams[] = {
        10,  22,  29,  30,  31,  45,  46,  47,  48,  83,  84,  85,  86,  87,  100, 101,
        102, 103, 108, 109, 111, 112, 121, 122, 123, 124, 131, 133, 134, 135, 136, 137,
        162, 163, 206, 210, 211, 214, 215, 216, 217, 218, 221, 222, 223, 224, 225, 232,
        301, 307, 308, 309, 310, 311, 312, 313, 314, 315, 316, 317, 318, 319, 320};
    static_assert(std::size(kNrpnParams) == 63);
    for (std::int16_t index : kNrpnParams)
        Map.AddTarget(kSourceNRPN, kTargetParameter, index, Map.NextFreeNumber(kSourceNRPN));
}

// ---------------------------------------------------------------------------------------------
// Host time and modulation.

void TOrvaneGFXSynth::UpdateHostTime() {
    TDSPPLuginX::UpdateHostTime();
    const THostTime& time = HostTime();
    if (!time.TempoValid || time.Tempo == EngineTempo)
        return;
    EngineTempo = time.Tempo;
    Rack.SetTempo(float(EngineTempo));
}

void TOrvaneGFXSynth::ModulationStep() {
    const auto destinations = ModDestinations();
    if (GetParamInt(kModOnParam) == 0) {
        if (!MatrixActive)
            return;
        for (int slot = 0; slot < kSlotCount; ++slot) {
            const int d = GetParamInt(kFirstSlotParam + 3 * slot + 1);
            if (d >= 1 && d < kModDestinationCount)
                ApplyEngineParam(PluginIndexOf(destinations[std::size_t(d)].BaseParam));
        }
        MatrixActive = false;
        return;
    }
    MatrixActive = true;
    for (auto& lfo : Rack.Lfos)
        lfo->Process();
    ModSums.fill(0.0f);
    ModMarks.fill(0);
    // Every slot's source, destination and amount, read in one go.
    std::array<double, 3 * kSlotCount> settings;
    GetParamReals(kFirstSlotParam, 3 * kSlotCount, settings.data());
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const double* setting = settings.data() + 3 * slot;
        const int source = int(RoundHalfEven(setting[0]));
        if (source <= 0)
            continue;
        const int d = int(RoundHalfEven(setting[1]));
        if (d <= 0 || d >= kModDestinationCount)
            continue;
        ModMarks[std::size_t(d)] = 1;
        const double lfoOut = source <= TEffectRack::kLfoCount ? Rack.Lfo(source - 1).Out : 0.0;
        const double amount = SlotAmount(slot, setting[2]);
        ModSums[std::size_t(destinations[std::size_t(d)].BaseParam)] += float(amount * lfoOut);
    }
    for (int d = 0; d < kModDestinationCount; ++d)
        if (ModMarks[std::size_t(d)])
            ApplyDestination(d, ModSums[std::size_t(destinations[std::size_t(d)].BaseParam)]);
}

// The gain curve of a slot's amount, computed again only when the amount changed.
double TOrvaneGFXSynth::SlotAmount(int Slot, double Amount) {
    TAmountGain& cached = AmountGains[std::size_t(Slot)];
    if (Amount != cached.Amount || !cached.Valid) {
        cached = {Amount, GainCurve(Amount * 0.001), true};
    }
    return cached.Gain;
}

void TOrvaneGFXSynth::RerouteSlot(int Slot, bool Source) {
    // A destination number beyond the list routes nowhere, exactly like "---": the former
    // destination gets its unmodulated value back.
    const int d = GetParamInt(kFirstSlotParam + 3 * Slot + 1);
    const int e =
        d > 0 && d < kModDestinationCount ? ModDestinations()[std::size_t(d)].BaseParam : 0;
    std::int16_t& memory =
        Source ? SourceMemory[std::size_t(Slot)] : DestinationMemory[std::size_t(Slot)];
    if (e == memory)
        return;
    const int former = memory;
    memory = std::int16_t(e);
    if (former != 0)
        ApplyEngineParam(PluginIndexOf(former));
}

// A destination with modulation X, following the unit's channel link.
void TOrvaneGFXSynth::ApplyDestination(int Number, double X) {
    SetDestination(Number, X);
    const TModDestination& entry = ModDestinations()[std::size_t(Number)];
    if (!entry.Right && entry.Partner > 0 && ChannelMode(entry.Unit) == 1)
        SetDestination(entry.Partner, X);
}

void TOrvaneGFXSynth::SetDestination(int Number, double X) {
    const TModDestination& entry = ModDestinations()[std::size_t(Number)];
    if (!entry.Setter)
        return;
    const std::uint8_t mode = ChannelMode(entry.Unit);
    const bool followsLeft = entry.Right && mode != 0 && !(entry.LinkOnlyInMode1 && mode != 1);
    const float base = BaseValues[std::size_t(followsLeft ? entry.Partner : Number)];
    entry.Setter(Rack, (1.0 + X) * base);
}

// ---------------------------------------------------------------------------------------------
// Parameter conversion.

void TOrvaneGFXSynth::ParamChanged(int Index) {
    TDSPPLuginX::ParamChanged(Index);
    if (!RegistrationDone || EngineNumberOf(Index) < 0)
        return;
    // Some unit setters free and re-size delay lines (the reverb's re-tune); a host thread must
    // not do that under a running block, so the change waits for the block boundary. The lock
    // is recursive: the audio thread and bulk updates already hold it here.
    std::lock_guard lock(LockObject());
    ApplyEngineParam(Index);
}

void TOrvaneGFXSynth::ApplyEngineParam(int Index) {
    const TEngineParamDesc* row = FindEngineParam(Index);
    if (!row)
        return;
    const std::uint8_t mode = ChannelMode(row->Unit);
    // In channel mode 1 a right-channel parameter takes the left parameter's value.
    const int left = LeftPartnerOf(Index);
    const int source = left >= 0 && mode == 1 ? left : Index;
    const double v = GetParamReal(source);
    const double converted = ConvertParamValue(row->Conversion, v);
    if (!row->Dest.empty()) {
        const int d = DestinationOfParam(EngineNumberOf(Index));
        if (d > 0) {
            BaseValues[std::size_t(d)] =
                float(ConvertParamValue(row->Conversion, GetParamReal(Index)));
            if (row->Target == TParamTarget::Dest)
                ApplyDestination(d, 0.0);
        }
    }
    if (row->Target != TParamTarget::Dest)
        ApplyTarget(*row, Index, v, converted);
    if (const int right = RightPartnerOf(Index); right >= 0 && mode == 1)
        ApplyEngineParam(right);
}

void TOrvaneGFXSynth::ApplyTarget(const TEngineParamDesc& row, int Index, double v,
                                  double converted) {
    // Arguments of one engine setting: the row, the plug-in index, the real value, its converted
    // value and its nearest integer.
    struct TCall {
        const TEngineParamDesc& Row;
        int Index;
        double Real, Converted;
        int Rounded;
    };
    using TSetter = void (*)(TOrvaneGFXSynth & e, const TCall& c);
    struct TEntry {
        TParamTarget Target;
        TSetter Setter;
    };
#define SET(expr) [](TOrvaneGFXSynth& e, const TCall& c) { expr; }
    static constexpr TEntry kEngineSetters[] = {
        {TParamTarget::FxPower, SET(e.SetEffectsOn(c.Rounded == 1))},
        {TParamTarget::PreShift, SET(e.ApplyShift(e.PreShiftL, e.PreShiftR, c.Real))},
        {TParamTarget::PostShift, SET(e.ApplyShift(e.PostShiftL, e.PostShiftR, c.Real))},
        {TParamTarget::OrderIndex, SET(e.ApplyOrderIndex(c.Row.Unit, c.Rounded))},
        {TParamTarget::PreGain,
         SET(e.SetGain(e.PreGain, e.PreGainActive, c.Converted, 0.995, 1.015))},
        {TParamTarget::PostGain,
         SET(e.SetGain(e.PostGain, e.PostGainActive, c.Converted, 0.995, 1.015))},
        {TParamTarget::ChannelMode, SET(e.ApplyChannelMode(c.Row.Unit, c.Rounded))},
        {TParamTarget::ProcessType, SET(e.ProcessType = c.Rounded >= 2 ? 0 : c.Rounded)},
        {TParamTarget::Reset, SET(e.ApplyReset(c.Index, c.Rounded))},
        {TParamTarget::LimiterThreshold, SET(e.Limiter.Threshold = c.Rounded * 0.001)},
        {TParamTarget::LimiterAmount, SET(e.Limiter.Amount = 1.0 - c.Rounded * 0.001)},
        {TParamTarget::LimiterAttack,
         SET(e.Limiter.Attack = TLimiter::TimeCoefficient(c.Rounded, e.RateInfo->SampleRate))},
        {TParamTarget::LimiterRelease,
         SET(e.Limiter.Release = TLimiter::TimeCoefficient(c.Rounded, e.RateInfo->SampleRate))},
        {TParamTarget::LimiterEnabled, SET(e.Limiter.Enabled = c.Rounded >= 1)},
        {TParamTarget::OutputGain,
         SET(e.SetGain(e.OutputGain, e.OutputGainActive, c.Converted, 0.99, 1.01))},
        {TParamTarget::OutFilterOn, SET(e.OutFilterOn = c.Rounded >= 1)},
        {TParamTarget::OutFilterType,
         SET(e.Rack.OutFilterL.SetType(c.Rounded); e.Rack.OutFilterR.SetType(c.Rounded))},
        {TParamTarget::OutFilterCutoff,
         SET(e.ForOutFilters([&](TDSPFilter& f) { f.SetCutoff(c.Rounded); }))},
        {TParamTarget::OutFilterQ,
         SET(e.ForOutFilters([&](TDSPFilter& f) { f.SetResonance(c.Converted); }))},
        {TParamTarget::OutFilterBandwidth,
         SET(e.ForOutFilters([&](TDSPFilter& f) { f.SetBandwidth(c.Converted); }))},
        {TParamTarget::ModSource, SET(e.RerouteSlot(c.Row.Arg1, true))},
        {TParamTarget::ModDestination, SET(e.RerouteSlot(c.Row.Arg1, false))},
        {TParamTarget::ModCCMode, SET(e.ModCCMode = std::uint8_t(c.Rounded))},
        {TParamTarget::ModCCAmount, SET(e.ModCCAmount = float(c.Converted))},
    };
#undef SET
    // Targets read from the parameter when they are used: nothing to set.
    constexpr TParamTarget kReadWhenUsed[] = {TParamTarget::ModOn, TParamTarget::ModAmount,
                                              TParamTarget::Dest};
    static constexpr auto kByTarget = [] {
        std::array<TSetter, std::size_t(TParamTarget::Dest) + 1> byTarget{};
        for (const TEntry& entry : kEngineSetters)
            byTarget[std::size_t(entry.Target)] = entry.Setter;
        return byTarget;
    }();

    const int i = int(RoundHalfEven(v));
    const std::size_t target = std::size_t(row.Target);
    if (target < kByTarget.size() && kByTarget[target]) {
        kByTarget[target](*this, TCall{row, Index, v, converted, i});
        return;
    }
    if (std::find(std::begin(kReadWhenUsed), std::end(kReadWhenUsed), row.Target) !=
        std::end(kReadWhenUsed))
        return;
    // Every other target is a setting of a unit or an LFO.
    ApplyUnitTarget(Rack, row, converted, i);
}

void TOrvaneGFXSynth::SetEffectsOn(bool On) {
    // Turned off, the units start afresh when turned on again; while audio plays they run on
    // through the fade and clear after it.
    if (EffectsOn && !On) {
        if (FadesLive)
            ClearRackWhenPowerOff = true;
        else
            Rack.ClearAllStates();
    }
    if (On)
        ClearRackWhenPowerOff = false;
    EffectsOn = On;
}

void TOrvaneGFXSynth::SetGain(double& Gain, bool& Active, double Value, double Low, double High) {
    Gain = Value;
    Active = !insideDeadBand(Value, Low, High);
}

void TOrvaneGFXSynth::ApplyReset(int Index, int Rounded) {
    if (Rounded < kResetThreshold)
        return;
    SetParamReal(Index, 0.0);
    // Remaking the rack allocates: a reset that a block applies (while audio runs) silences the
    // units in place instead, every line and filter memory cleared; their LFOs run on (a phase
    // restart would spend oscillator members the block cannot replace). The instance lock stays
    // the block's.
    if (OnAudioThread()) {
        Rack.SilenceUnits();
    } else {
        ResetEffects();
    }
}

template <class F> void TOrvaneGFXSynth::ForOutFilters(F&& Set) {
    for (TDSPMultiFilter* f : {&Rack.OutFilterL, &Rack.OutFilterR})
        if (TDSPFilter* member = f->Filter())
            Set(*member);
}

void TOrvaneGFXSynth::ApplyShift(TShiftLine& left, TShiftLine& right, double tenths) {
    const double ms = tenths * 0.1;
    // Samples per millisecond as a real number: 10 ms at 44100 Hz is 441 samples.
    const int late = int(RoundHalfEven(std::fabs(ms) * RateInfo->SampleRate * 0.001));
    if (std::fabs(ms) < 0.15) {
        left.SetLength(1);
        right.SetLength(1);
    } else if (ms > 0) {
        left.SetLength(1);
        right.SetLength(late);
    } else {
        left.SetLength(late);
        right.SetLength(1);
    }
}

// A change of one order position (0..6; other values are ignored) moves the unit there, and
// the unit that held the position moves to the one the first unit left; that unit's own index
// parameter is set to its new position (guarded against re-entry). Restoring a whole set (a
// program, a load, the first block) applies the stored positions as they stand instead and
// writes none of them, so restoring never rewrites a stored program.
void TOrvaneGFXSynth::ApplyOrderIndex(TParamUnit Unit, int Position) {
    if (SwapGuard)
        return;
    if (ProgramChangeInProgress()) {
        ApplyOrderSet();
        return;
    }
    if (Position < 0 || Position >= TEffectRack::kUnitCount)
        return;
    const int vacated = Rack.MoveUnit(Unit, Position);
    if (vacated < 0)
        return;
    SwapGuard = true;
    SetParamReal(kOrderIndexParam[std::size_t(Rack.UnitAt(vacated))], vacated);
    SwapGuard = false;
}

// The rack takes every unit's stored position. Where the stored set is not one position per
// unit (a position outside 0..6, two units on one position: a damaged or foreign program), a
// unit the rack already holds at its stored position keeps it, then the others take theirs in
// unit order, and a unit left without one stays where it is when it can, else takes the first
// free position. The stored values stay as they are.
void TOrvaneGFXSynth::ApplyOrderSet() {
    constexpr int kCount = TEffectRack::kUnitCount;
    const auto unitOf = [](int n) { return TParamUnit(n + 1); }; // n: 0..6, reverb first
    std::array<int, kCount> claim{}, rackPosition{};
    for (int n = 0; n < kCount; ++n) {
        const int stored = GetParamInt(kOrderIndexParam[std::size_t(n + 1)]);
        claim[std::size_t(n)] = stored >= 0 && stored < kCount ? stored : -1;
        rackPosition[std::size_t(n)] = Rack.PositionOf(unitOf(n));
    }
    std::array<int, kCount> owner; // unit number at each position, -1 while free
    owner.fill(-1);
    std::array<bool, kCount> placed{};
    const auto place = [&](int n, int position) {
        owner[std::size_t(position)] = n;
        placed[std::size_t(n)] = true;
    };
    for (const bool holdersOnly : {true, false})
        for (int n = 0; n < kCount; ++n) {
            const int want = claim[std::size_t(n)];
            if (!placed[std::size_t(n)] && want >= 0 && owner[std::size_t(want)] < 0 &&
                (!holdersOnly || rackPosition[std::size_t(n)] == want))
                place(n, want);
        }
    for (int n = 0; n < kCount; ++n) {
        if (placed[std::size_t(n)])
            continue;
        int position = rackPosition[std::size_t(n)];
        if (owner[std::size_t(position)] >= 0)
            position = int(std::find(owner.begin(), owner.end(), -1) - owner.begin());
        place(n, position);
    }
    std::array<TParamUnit, kCount> order{};
    for (int position = 0; position < kCount; ++position)
        order[std::size_t(position)] = unitOf(owner[std::size_t(position)]);
    Rack.SetOrder(order);
}

void TOrvaneGFXSynth::ApplyChannelMode(TParamUnit Unit, int Mode) {
    ChannelModes[std::size_t(Unit)] = std::uint8_t(Mode);
    // Every right-channel setting of the unit is applied again: from the left parameter in
    // mode 1, from its own value otherwise.
    for (int n = 0; n < kEngineParamCount; ++n) {
        const int index = PluginIndexOf(n);
        if (EngineParams()[std::size_t(n)].Unit == Unit && LeftPartnerOf(index) >= 0)
            ApplyEngineParam(index);
    }
}

void TOrvaneGFXSynth::ResetEffects() {
    std::lock_guard lock(LockObject());
    std::lock_guard upkeep(UpkeepObject());
    RemakeRack();
}

void TOrvaneGFXSynth::RemakeRack() {
    SettleSwitches();
    Rack.Recreate();
    Rack.SetRateInfo(RateInfo, float(EngineTempo));
    ApplyAllParams();
    Rack.ClearAllStates();
}

// ---------------------------------------------------------------------------------------------
// Display.

std::string TOrvaneGFXSynth::DestinationName(int number) {
    if (number < 0 || number >= kModDestinationCount)
        return {};
    return std::string(ModDestinations()[std::size_t(number)].Name);
}

std::string TOrvaneGFXSynth::GetParamDisplay(int Index, double Value) {
    if (const TParamInfo* info = GetParamInfo(Index))
        if (auto text = EngineParamDisplay(Index, info->Kind, Value, &DestinationName))
            return *text;
    return TDSPPLuginX::GetParamDisplay(Index, Value);
}

} // namespace brindle
