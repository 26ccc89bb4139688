#pragma once
// The oscillator family behind every LFO: phase-accumulating formula oscillators (saw,
// triangle, square, sine, cosine), random sources, a recursive sine/cosine pair and a
// band-limited saw. The table oscillators live in dsp/TableOscillators.h; TDSPOscillator
// (dsp/Oscillator.h) owns one member of the family chosen by wave index.
//
// One step is Process (Out from the phase, phase unchanged) followed by ApplyAmplitude (scale
// Out, advance the phase). Setters and steps run on one thread at a time (the engine's).
// The per-sample inputs of the signal-processor graph (increment, amplitude, phase-modulation,
// pulse-width and restart buffers) are not carried: nothing in the plug-in feeds them.

#include "dsp/DSPControl.h"

namespace brindle {

// Note number of a frequency in Hz (note 69 is 440 Hz, note -3 is 6.875 Hz), with the
// single-precision constants the oscillators have always used.
double NoteOf(double Hz);
// Frequency in Hz of a note number: 6.875 * 2^((n + 3) / 12).
double FrequencyOfNote(double Note);
// A fresh uniform random number in [0, 1) from the oscillators' generator (one per thread).
double OscillatorRandom();

class TDSPBaseOscillator : public TDSPControl {
public:
    TDSPBaseOscillator() = default;

    // Frequency in Hz, clamped to 1e-9 .. 600000; the increment per step is capped at 0.999
    // cycles. An unchanged frequency does nothing.
    virtual void SetFrequency(double Hz);
    // Frequency from a note number plus Transpose, clamped to notes -128 .. 256.
    virtual void SetNote(double Value);
    virtual void SetAmplitude(double Value);
    virtual void ResetPhase();
    // Out := Out * Amplitude, then the phase advances by one increment (and wraps).
    virtual void ApplyAmplitude();
    virtual void AddPhase(double Cycles);
    virtual void SetPhaseOffset(double Value);
    virtual void ProcessAtPhase(double P);
    virtual void ProcessAtPhaseScaled(double P);
    virtual void ProcessWithOffset(double P);
    // Process, then ApplyAmplitude: one LFO step.
    virtual void Step();
    virtual double CycleLengthValue(bool Flag) const;
    virtual double TableSizeValue() const;
    virtual double TableSizeValue2() const;
    virtual void CopyPhase(const TDSPBaseOscillator* Other);

    // One millisecond (MsLength values) of Amplitude x wave, advancing the phase per value.
    void ProcessBlock(double* Buffer) noexcept override;
    // BlockSize steps into OutBuffer, when the object has buffers.
    void ProcessBuffer() noexcept override;

    double PhaseOffset = 0.0; // extra phase step per step (table oscillators: entries)
    double Hold = 0.0;        // level held by the sample-and-hold source
    bool Restartable = true;
    std::int8_t LastSide = 0; // side of PulseWidth the phase was last seen on
    double PhaseMin = -100.0;
    double PhaseMax = 96.0;    // the phase wraps when it passes this
    double StartPhase = 0.001; // cycles; restored by ResetPhase
    double PhaseRange = 48.0;  // subtracted on the wrap (whole cycles)
    double Phase = 0.001;      // cycles (table oscillators: table entries)
    double Frequency = 1.0;    // Hz
    double Increment = 0.02;   // phase step per step
    double Transpose = 0.0;    // semitones added by SetNote
    double Note = 0.05;        // note number of the current frequency
    double LastNote = 1.0;     // last value given to SetNote
    double Amplitude = 1.0;
    double PulseWidth = 0.5; // point within the cycle for square, triangle, sample-and-hold
};

// Formula oscillators: the phase wraps from above 32 by 30 cycles.
class TDSPGenOsc : public TDSPBaseOscillator {
public:
    TDSPGenOsc();
};

class TSawOsc1 : public TDSPGenOsc {
public:
    void Process() override;
};

class TTriangleOsc1 : public TDSPGenOsc {
public:
    void Process() override;
};

class TSquareOsc1 : public TDSPGenOsc {
public:
    void Process() override;
};

class TSineOsc1 : public TDSPGenOsc {
public:
    void Process() override;
};

class TCosineOsc1 : public TDSPGenOsc {
public:
    void Process() override;
};

// A sine/cosine pair turned by a fixed rotation per step (2 pi Increment). It starts from the
// reset state (0.5, 0), and a frequency change by note or by Hz updates the rotation.
class TSineCososc1 : public TDSPGenOsc {
public:
    TSineCososc1();
    void SetFrequency(double Hz) override;
    void SetNote(double Value) override;
    void ResetPhase() override;

    double Coefficient = 0.0;
    double SinState = 0.5;
    double CosState = 0.0;

protected:
    void Rotate();
    void UpdateCoefficient();
};

// Out = SinState * Amplitude (ApplyAmplitude scales it once more).
class TSineOsc3 : public TSineCososc1 {
public:
    void Process() override;
};

// Out = CosState * Amplitude; its block form writes CosState * Amplitude per value.
class TCosineOsc2 : public TSineCososc1 {
public:
    void Process() override;
    void ProcessBlock(double* Buffer) noexcept override;
};

// State of a band-limited impulse train whose harmonics fall geometrically to half strength at
// the highest one below the Nyquist limit.
class TDSPBlitOscillator : public TDSPGenOsc {
public:
    TDSPBlitOscillator();
    // Stores three times the value.
    void SetAmplitude(double Value) override;

    double BlitPhase = 0.0; // cycles within the current period
    double Rolloff = 0.5;   // strength of the highest harmonic
    double StepUsed = 0.0;  // increment in force for the current period
    double Period = 0.0;    // steps per period
    double FilterX1 = 0.0, FilterY1 = 0.0;
    double FilterA1; // leaky integrator pole, -(1 - t)/(1 + t) with t = tan(pi 1e-4)
    double FilterGain = 0.5;
    double Harmonics = 0.0;
    double Decay = 0.0;  // per-harmonic factor
    double DecayN = 0.0; // Decay^Harmonics
};

// A saw made by integrating the impulse train; a new frequency takes effect at the next period.
class TBlitSawOsc1 : public TDSPBlitOscillator {
public:
    void Process() override;

private:
    void StartPeriod();
    double Impulse() const;
};

// White noise, 2u - 1.
class TNoiseOsc1 : public TDSPBaseOscillator {
public:
    void Process() override;
};

// Mean of eight uniform draws, scaled to -1 .. 1.
class TGaussianNoiseOsc1 : public TDSPBaseOscillator {
public:
    void Process() override;
};

// Sample and hold: a new random level each time the phase crosses PulseWidth or the cycle end.
class TNoiseOsc2 : public TDSPBaseOscillator {
public:
    void Process() override;
};

// A sine whose phase wanders randomly on top of its regular advance.
class TNoiseOsc4 : public TDSPBaseOscillator {
public:
    void Process() override;
};

// u(2 - u): random values in 0 .. 1 leaning towards 1.
class TNoiseOsc5 : public TDSPBaseOscillator {
public:
    void Process() override;
};

} // namespace brindle
