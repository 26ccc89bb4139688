/*
 * Holds the phase-stepping base oscillator and its formula, recursive, band-limited and random
 * members. Each step calls Process to set Out from the current state, then ApplyAmplitude to scale
 * Out and advance Phase by Increment. ApplyAmplitude also wraps Phase by PhaseRange once it passes
 * PhaseMax. SetFrequency and SetNote keep Frequency, Note and Increment consistent, capping
 * Increment below one cycle per step. The random members draw from one generator per thread.
 */
#include "dsp/Oscillators.h"

#include "dsp/Random.h"
#include "dsp/VectorMath.h"

#include <algorithm>
#include <cmath>

namespace brindle {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;
// The increment cap sits just below a whole cycle per step.
constexpr double kMaxPhaseIncrement = 0.999; // cycles per step

// Uses trunc, so a negative y gives a negative result: frac(-0.25) is -0.25, not 0.75.
double frac(double y) {
    return y - std::trunc(y);
}

// value clamped to low .. high, NaN giving low.
double clampOrLow(double value, double low, double high) {
    return std::isnan(value) ? low : std::clamp(value, low, high);
}

} // namespace

double NoteOf(double Hz) {
    return std::log(Hz * double(0.145454545f)) / std::log(double(1.0594631f)) - 3.0;
}

double FrequencyOfNote(double Note) {
    // Worked value: note -3 makes the exponent 0, so the frequency is 6.875 Hz.
    return 6.875 * std::exp((Note + 3.0) * double(0.0577622652f));
}

double OscillatorRandom() {
    // Each thread gets its own generator with the same seed, so threads never share state but each
    // starts the same sequence.
    thread_local TUniformRandom generator(0x4F534331u);
    return generator.Next();
}

// ---- Base -----------------------------------------------------------------------------------

void TDSPBaseOscillator::SetFrequency(double Hz) {
    // An unchanged value returns early; NaN never compares equal, so it goes on and clampOrLow
    // turns it into 1e-9.
    if (Hz == Frequency)
        return;
    Frequency = clampOrLow(Hz, 1e-9, 600000.0);
    Increment = Frequency * RateInfo->SamplePeriod;
    // Worked value: with a SamplePeriod of 0.001, 2000 Hz gives an increment of 2, which is
    // replaced by 0.999.
    if (Increment >= 1.0)
        Increment = kMaxPhaseIncrement;
    Note = NoteOf(Frequency);
}

void TDSPBaseOscillator::SetNote(double Value) {
    if (std::isnan(Value))
        Value = -128.0;
    // LastNote keeps the value without Transpose; Note adds Transpose unclamped; only the
    // frequency uses the clamped note.
    LastNote = Value;
    Note = Value + Transpose;
    Frequency = FrequencyOfNote(clampOrLow(Value + Transpose, -128.0, 256.0));
    Increment = std::min(Frequency * RateInfo->SamplePeriod, kMaxPhaseIncrement);
}

void TDSPBaseOscillator::SetAmplitude(double Value) {
    Amplitude = std::isfinite(Value) ? Value : 0.0;
}

void TDSPBaseOscillator::ResetPhase() {
    Phase = StartPhase;
}

void TDSPBaseOscillator::ApplyAmplitude() {
    // Process must run first: this scales the Out it left, then moves the phase for the next step.
    Out *= Amplitude;
    Phase += Increment;
    if (Phase > PhaseMax)
        Phase -= PhaseRange;
}

void TDSPBaseOscillator::AddPhase(double) {}

void TDSPBaseOscillator::SetPhaseOffset(double Value) {
    PhaseOffset = Value;
}

void TDSPBaseOscillator::ProcessAtPhase(double P) {
    Phase = P;
    Process();
}

void TDSPBaseOscillator::ProcessAtPhaseScaled(double P) {
    ProcessAtPhase(P);
    Out *= Amplitude;
}

// The wave is read at the shifted phase, but the advance starts from the unshifted one, so the
// offset never accumulates.
void TDSPBaseOscillator::ProcessWithOffset(double P) {
    const double phase = Phase;
    Phase = phase + P;
    Process();
    Phase = phase;
    ApplyAmplitude();
}

void TDSPBaseOscillator::Step() {
    Process();
    ApplyAmplitude();
}

double TDSPBaseOscillator::CycleLengthValue(bool) const {
    return 1.0;
}

double TDSPBaseOscillator::TableSizeValue() const {
    return 1.0;
}

double TDSPBaseOscillator::TableSizeValue2() const {
    return 1.0;
}

void TDSPBaseOscillator::CopyPhase(const TDSPBaseOscillator* Other) {
    if (Other)
        Phase = Other->Phase;
}

void TDSPBaseOscillator::ProcessBlock(double* Buffer) noexcept {
    // One Step per sample of the block, MsLength samples in all.
    for (int i = 0; i < RateInfo->MsLength; ++i) {
        Step();
        Buffer[i] = Out;
    }
}

void TDSPBaseOscillator::ProcessBuffer() noexcept {
    if (!OutBuffer)
        return;
    for (int i = 0; i <= RateInfo->LastBlockIndex; ++i) {
        Step();
        OutBuffer[i] = Out;
    }
}

// ---- Formula oscillators ------------------------------------------------------------------

TDSPGenOsc::TDSPGenOsc() {
    PhaseMin = -32.0;
    PhaseMax = 32.0;
    // A phase above 32 drops by 30, for example 32.2 becomes 2.2; the drop is a whole number of
    // cycles, so frac-based waves read the same.
    PhaseRange = 30.0;
}

void TSawOsc1::Process() {
    // Worked values: Phase 0 gives frac(0.5) = 0.5 and Out 0; Phase 0.25 gives 0.5.
    Out = 2.0 * frac(Phase + 0.5) - 1.0;
}

void TTriangleOsc1::Process() {
    const double a = frac(Phase + 0.25);
    // With PulseWidth 0.5, Phase 0 gives a = 0.25 and Out 0, and Phase 0.25 gives a = 0.5 and Out
    // 1.
    Out = a >= PulseWidth ? 3.0 - 4.0 * a : 4.0 * a - 1.0;
}

void TSquareOsc1::Process() {
    Out = frac(Phase) >= PulseWidth ? -1.0 : 1.0;
}

void TSineOsc1::Process() {
    // Phase is in cycles, so it is scaled by two pi into radians.
    Out = vecmath::Sine(kTwoPi * Phase);
}

void TCosineOsc1::Process() {
    Out = vecmath::Cosine(kTwoPi * Phase);
}

// ---- Recursive sine/cosine pair -------------------------------------------------------------

TSineCososc1::TSineCososc1() = default;

void TSineCososc1::UpdateCoefficient() {
    // Worked value: an increment of 0.001 gives a coefficient of about 0.00628.
    Coefficient = 2.0 * std::sin(kPi * Increment);
}

void TSineCososc1::SetFrequency(double Hz) {
    TDSPGenOsc::SetFrequency(Hz);
    // Both setters refresh the coefficient, so it always follows the latest Increment.
    UpdateCoefficient();
}

void TSineCososc1::SetNote(double Value) {
    TDSPGenOsc::SetNote(Value);
    UpdateCoefficient();
}

void TSineCososc1::ResetPhase() {
    TDSPGenOsc::ResetPhase();
    // The pair restarts from this seed no matter what StartPhase is, so the seed sets the size of
    // the rotation.
    SinState = 0.5;
    CosState = 0.0;
}

// The "magic circle" rotation: stable for every coefficient below 2.
void TSineCososc1::Rotate() {
    SinState -= Coefficient * CosState;
    // The cosine update uses the sine already updated on the line above; this order is what the
    // rotation depends on.
    CosState += Coefficient * SinState;
}

void TSineOsc3::Process() {
    // Advances the pair once per call; the output does not depend on Phase.
    Rotate();
    Out = SinState * Amplitude;
}

void TCosineOsc2::Process() {
    Rotate();
    Out = CosState * Amplitude;
}

void TCosineOsc2::ProcessBlock(double* Buffer) noexcept {
    for (int i = 0; i < RateInfo->MsLength; ++i) {
        Step();
        Buffer[i] = CosState * Amplitude;
    }
}

// ---- Band-limited saw -----------------------------------------------------------------------

TDSPBlitOscillator::TDSPBlitOscillator() {
    PhaseMax = 96.0;
    PhaseRange = 48.0;
    const double t = std::tan(kPi * 0.0001);
    // Sets the feedback coefficient of a one-pole filter from t; it lies just above -1.
    FilterA1 = -(1.0 - t) / (1.0 + t);
}

void TDSPBlitOscillator::SetAmplitude(double Value) {
    TDSPGenOsc::SetAmplitude(Value);
    Amplitude *= 3.0;
}

void TBlitSawOsc1::StartPeriod() {
    if (BlitPhase >= 1.0)
        BlitPhase -= 1.0;
    // Increment is copied into StepUsed, so a frequency change takes effect at the next period.
    StepUsed = Increment;
    Period = 1.0 / Increment;
    // Worked values: an increment of 0.01 gives Period 100, Harmonics 51, h 0.02 and Decay equal
    // to Rolloff to the power 0.02.
    Harmonics = std::trunc(Period * 0.5) + 1.0;
    const float h = float(1.0 / (Period * 0.5));
    Decay = std::pow(Rolloff, double(h));
    DecayN = std::pow(Decay, Harmonics);
}

// (1/Period) * sum of Decay^k cos(k theta) for k = 1 .. Harmonics - 1, in closed form. The
// denominator 1 - 2b cos(theta) + b^2 is written as (1 - b)^2 + 4b sin^2(theta / 2), which is
// the same number without the cancellation that makes it 0 for very long periods.
double TBlitSawOsc1::Impulse() const {
    const double theta = kTwoPi * BlitPhase;
    const double b = Decay, bN = DecayN, n = Harmonics;
    const double numerator =
        1.0 - b * std::cos(theta) - bN * std::cos(n * theta) + b * bN * std::cos((n - 1.0) * theta);
    const double halfSine = std::sin(0.5 * theta);
    const double denominator = (1.0 - b) * (1.0 - b) + 4.0 * b * halfSine * halfSine;
    // Subtracting StepUsed, which equals 1 / Period, removes the impulse train's average.
    return numerator / (denominator * Period) - StepUsed;
}

void TBlitSawOsc1::Process() {
    // StepUsed starts at 0, so the first call begins a period.
    if (BlitPhase >= 1.0 || StepUsed == 0.0)
        StartPeriod();
    const double x = Impulse();
    BlitPhase += StepUsed;
    // The one-pole filter integrates the impulse train into a saw.
    Out = FilterGain * (x + FilterX1) - FilterA1 * FilterY1;
    FilterX1 = x;
    FilterY1 = Out;
}

// ---- Random sources -------------------------------------------------------------------------

void TNoiseOsc1::Process() {
    Out = 2.0 * OscillatorRandom() - 1.0;
}

void TGaussianNoiseOsc1::Process() {
    double sum = 0.0;
    for (int draw = 0; draw < 8; ++draw)
        sum += OscillatorRandom();
    // The average of eight draws spans the same range as one draw but clusters near the middle.
    Out = sum / 8.0 * 2.0 - 1.0;
}

void TNoiseOsc2::Process() {
    const std::int8_t side = frac(Phase) > PulseWidth ? 1 : -1;
    // The held value changes each time frac(Phase) crosses PulseWidth in either direction, so
    // twice per cycle.
    if (side != LastSide) {
        Hold = 2.0 * OscillatorRandom() - 1.0;
        LastSide = side;
    }
    Out = Hold;
}

void TNoiseOsc4::Process() {
    const double u = OscillatorRandom();
    const double u2 = OscillatorRandom();
    // The phase takes a small random step here on top of the Increment that ApplyAmplitude adds.
    Phase += (2.0 * u - 1.0) * (u2 - 0.5) * 0.2;
    Out = std::sin(kTwoPi * Phase);
}

void TNoiseOsc5::Process() {
    const double u = OscillatorRandom();
    // For u between 0 and 1 the result stays between 0 and 1, weighted toward 1.
    Out = u * (2.0 - u);
}

} // namespace brindle
