#include "effects/StereoEffect.h"

#include "dsp/CpuClones.h"
#include "dsp/Saturation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace brindle {

TDSPStereoEffect::TDSPStereoEffect() {
    RampStep = RateInfo->MsLength > 0 ? 1.0 / RateInfo->MsLength : 0.0;
    // Ticks follow the default tempo from the start: a placeholder of 5 ms per tick would make
    // every tick length 20% too long until the tempo first changed.
    TDSPStereoEffect::UpdateTiming();
}

TDSPStereoEffect::~TDSPStereoEffect() {
    TDSPStereoEffect::Deallocate();
}

void TDSPStereoEffect::SetRateInfo(TDSPRateInfo* Info) {
    TDSPControl::SetRateInfo(Info);
    RampStep = RateInfo->MsLength > 0 ? 1.0 / RateInfo->MsLength : 0.0;
}

void TDSPStereoEffect::Allocate() {
    Deallocate();
    TDSPControl::Allocate();
    const std::size_t length = std::size_t(RateInfo->BufferLength);
    WorkLeftRaw = std::make_unique<double[]>(length);
    WorkRightRaw = std::make_unique<double[]>(length);
    WorkLeft = WorkLeftRaw.get();
    WorkRight = WorkRightRaw.get();
    if (UseExtraBuffers) {
        ExtraLeftRaw.Allocate(std::size_t(RateInfo->BufferBytes));
        ExtraRightRaw.Allocate(std::size_t(RateInfo->BufferBytes));
        ExtraLeft = ExtraLeftRaw.Data();
        ExtraRight = ExtraRightRaw.Data();
    }
}

void TDSPStereoEffect::Deallocate() {
    WorkLeftRaw.reset();
    WorkRightRaw.reset();
    ExtraLeftRaw.Free();
    ExtraRightRaw.Free();
    TDSPControl::Deallocate();
    ResetPointers();
}

void TDSPStereoEffect::ResetPointers() {
    ExtraLeft = nullptr;
    ExtraRight = nullptr;
    WorkLeft = nullptr;
    WorkRight = nullptr;
    TDSPControl::ResetPointers();
}

void TDSPStereoEffect::UpdateCoefficients() {
    LeftFactor = Pan;
    RightFactor = 1.0 - Pan;
    if (InvertLeft)
        LeftFactor = -Pan;
    if (InvertRight)
        RightFactor = -RightFactor;
    LeftFactor = LeftFactor * Gain * 2.0;
    RightFactor = RightFactor * Gain * 2.0;
    WetLeft = LeftFactor * Mix;
    WetRight = RightFactor * Mix;
    DryLeft = (1.0 - Mix) * Dry;
    DryRight = DryLeft;
    DryNegligible = std::fabs(DryLeft) < 1e-4;
}

void TDSPStereoEffect::UpdateTiming() {
    MsPerTick = Tempo != 0.0f ? 60000.0f / Tempo * (1.0f / 120.0f) : 0.0001f;
}

void TDSPStereoEffect::SetTempo(float Value) {
    if (Value == Tempo)
        return;
    Tempo = Value;
    UpdateTiming();
}

namespace {

// Stores a clamped value when it differs from the current one; tells whether it did. A NaN is
// ignored: taking the lower bound instead would turn a bad gain into -32 (+30 dB, inverted).
bool storeClamped(double& field, double value, double low, double high) {
    if (value == field || std::isnan(value))
        return false;
    field = std::clamp(value, low, high);
    return true;
}

} // namespace

void TDSPStereoEffect::SetGain(double Value) {
    if (storeClamped(Gain, Value, -32.0, 32.0))
        UpdateCoefficients();
}

void TDSPStereoEffect::SetDry(double Value) {
    if (storeClamped(Dry, Value, -32.0, 32.0))
        UpdateCoefficients();
}

void TDSPStereoEffect::SetPan(double Value) {
    if (storeClamped(Pan, Value, 0.0, 1.0))
        UpdateCoefficients();
}

void TDSPStereoEffect::SetMix(double Value) {
    if (storeClamped(Mix, Value, 0.0, 1.0))
        UpdateCoefficients();
}

void TDSPStereoEffect::SetInvertLeft(bool Value) {
    if (Value == InvertLeft)
        return;
    InvertLeft = Value;
    UpdateCoefficients();
}

void TDSPStereoEffect::SetInvertRight(bool Value) {
    if (Value == InvertRight)
        return;
    InvertRight = Value;
    UpdateCoefficients();
}

void TDSPStereoEffect::SetTimeUnit(std::uint8_t Value) {
    if (Value == TimeUnit)
        return;
    TimeUnit = Value;
    UpdateTiming();
}

void TDSPStereoEffect::SetEnabled(bool Value) {
    if (Value == Enabled)
        return;
    Enabled = Value;
    ClearState();
}

void TDSPStereoEffect::SetInputAmount(double Value) {
    if (Value == InputAmount)
        return;
    InputAmount = Value;
    InputVolume = Value * MasterInputAmount;
}

void TDSPStereoEffect::SetMasterInputAmount(double Value) {
    if (Value == MasterInputAmount)
        return;
    MasterInputAmount = Value;
    InputVolume = Value * InputAmount;
}

void TDSPStereoEffect::Run(double* Left, double* Right, bool InputFinite) noexcept {
    const int n = RateInfo->MsLength;
    // The input is checked as well as the output: a non-finite input sample can enter a line or
    // a filter without reaching this block's output (gains that let nothing out, a loop that
    // maps it to silence on its way in, a shift line still playing older samples), and the unit
    // must restart all the same.
    const double input = InputFinite ? 0.0 : SumOfMagnitudes(Left, Right, n);
    ProcessStereo(Left, Right);
    // Beyond the ceiling or not finite: a NaN makes the comparison false too. 0 * input is 0
    // for a finite input and NaN otherwise, so one comparison judges both blocks and a finite
    // input leaves the output's sum exactly as it is.
    const double output = SumOfMagnitudes(Left, Right, n);
    if (output + 0.0 * input <= kUnitOutputCeiling) [[likely]]
        return;
    ResetSignal();
    std::fill_n(Left, n, 0.0);
    std::fill_n(Right, n, 0.0);
}

TDSPStereoEffect::TBlockGains TDSPStereoEffect::BlockGains() noexcept {
    TBlockGains g{WetLeft, WetRight, DryLeft, DryRight, 0.0, 0.0, 0.0, 0.0, DryNegligible};
    const bool moved = EndWetLeft != WetLeft || EndWetRight != WetRight || EndDryLeft != DryLeft ||
                       EndDryRight != DryRight;
    if (RackPlaying && moved) {
        g.WetLeft = EndWetLeft, g.WetRight = EndWetRight;
        g.DryLeft = EndDryLeft, g.DryRight = EndDryRight;
        g.StepWetLeft = (WetLeft - EndWetLeft) * RampStep;
        g.StepWetRight = (WetRight - EndWetRight) * RampStep;
        g.StepDryLeft = (DryLeft - EndDryLeft) * RampStep;
        g.StepDryRight = (DryRight - EndDryRight) * RampStep;
        g.DryNegligible = DryNegligible && std::fabs(EndDryLeft) < 1e-4;
    }
    SettleGains();
    return g;
}

namespace {

// One channel of MixOutput with gains held across the block: out = out * dry + wet * wetGain,
// the held gains being what the ramps give at every sample (From + (i + 1) * 0). Built for AVX2
// where present (four samples at a time, no fused multiply-add): the same arithmetic.
BRINDLE_CLONES("avx2", "default")
void mixHeld(double* out, const double* wet, double dry, double wetGain, int n) {
    for (int i = 0; i < n; ++i)
        out[i] = out[i] * dry + wet[i] * wetGain;
}

// (input + noise) * volume for both channels, in vectors (restrict-qualified; never fused).
BRINDLE_CLONES("avx2", "default")
void scaleInput(const double* __restrict left, const double* __restrict right,
                const double* __restrict noise, double* __restrict inLeft,
                double* __restrict inRight, int n, double volume) {
    for (int i = 0; i < n; ++i) {
        inLeft[i] = (left[i] + noise[i]) * volume;
        inRight[i] = (right[i] + noise[i]) * volume;
    }
}

} // namespace

void TDSPStereoEffect::ScaleInput(const double* Left, const double* Right, double* InLeft,
                                  double* InRight) const noexcept {
    scaleInput(Left, Right, DenormalNoise, InLeft, InRight, RateInfo->MsLength, InputVolume);
}

void TDSPStereoEffect::MixOutput(double* Left, double* Right, const double* wetLeft,
                                 const double* wetRight, const TBlockGains& Gains) const {
    const int n = RateInfo->MsLength;
    if (!Gains.Moving()) {
        mixHeld(Left, wetLeft, Gains.DryL(0), Gains.WetL(0), n);
        mixHeld(Right, wetRight, Gains.DryR(0), Gains.WetR(0), n);
        return;
    }
    for (int i = 0; i < n; ++i) {
        Left[i] = Left[i] * Gains.DryL(i) + wetLeft[i] * Gains.WetL(i);
        Right[i] = Right[i] * Gains.DryR(i) + wetRight[i] * Gains.WetR(i);
    }
}

} // namespace brindle
