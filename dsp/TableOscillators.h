#pragma once
// Oscillators that read the wave registry's tables: the interpolating table oscillator and the
// detuned multi-voice oscillators built on it. The phase counts table entries; the frequency
// counts periods of CycleLength entries.

#include "dsp/Oscillators.h"

namespace brindle {

class TDSPTableOscillator : public TDSPBaseOscillator {
public:
    // Plays wave 6 (the sine) until another wave is selected.
    TDSPTableOscillator();

    // Inherited, then IncrementScale (and the increment) for the new rate.
    void SetRateInfo(TDSPRateInfo* Info) override;
    // Frequency clamped to 1e-7 .. 600000 Hz; at most TableSize - 1 entries per step.
    void SetFrequency(double Hz) override;
    // Note (without Transpose) stored; the frequency comes from the note plus Transpose.
    void SetNote(double Value) override;
    void ResetPhase() override;
    // Out := Out * Amplitude; the phase advances without wrapping (Process wraps it).
    void ApplyAmplitude() override;
    void AddPhase(double Cycles) override;
    void SetPhaseOffset(double Value) override;
    void ProcessAtPhase(double P) override;
    void ProcessWithOffset(double P) override;
    double CycleLengthValue(bool Flag) const override;
    double TableSizeValue() const override;
    double TableSizeValue2() const override;
    // The table linearly interpolated at the phase, around the cycle.
    void Process() override;

    virtual void TableHook() {}
    // Takes wave Id's table; waves 93 .. 105 play 256-entry periods of their long patterns and
    // wave 48 (five periods per table) is transposed down by -27.89 semitones.
    virtual void SelectWave(int Id);
    virtual const double* LookupTable(int Id, int& Size);

    // y brought into 0 <= y < TableSize (NaN and infinities give 0).
    double WrapPhase(double y) const;

    std::int32_t TableSize = 0;
    std::int32_t CycleLength = 0; // table entries per period
    double IncrementScale = 0.0;  // CycleLength * SamplePeriod
    double InvTableSize = 0.0;
    double InvCycleLength = 0.0;
    const double* Table = nullptr; // the registry's, shared

protected:
    // Increment from Frequency and IncrementScale, capped below TableSize.
    virtual void UpdateIncrement();
    // Interpolated table value at p, 0 <= p < TableSize.
    double ValueAt(double p) const;
    // Plain table value at floor(p), 0 <= p < TableSize.
    double EntryAt(double p) const { return Table[int(p)]; }
};

// Five voices reading one table without interpolation: the main phase and four detuned ones,
// started at fractions of a period apart. Steps output the plain sum (up to five times the
// table's peak); the block form scales it by 0.2.
class TDSPDetuneOsc : public TDSPTableOscillator {
public:
    // Saw ids 110 .. 117 read the table of wave 110; every other id the sine of wave 118.
    const double* LookupTable(int Id, int& Size) override;
    // Table selection, then Detune and Spread of the id.
    void SelectWave(int Id) override;
    void ResetPhase() override;
    void AddPhase(double Cycles) override;
    void ApplyAmplitude() override;
    void Process() override;
    void ProcessBlock(double* Buffer) noexcept override;
    void CopyPhase(const TDSPBaseOscillator* Other) override;

    double VoiceIncrement[4] = {};
    double VoicePhase[4] = {};
    double Detune = 0.012;
    double Spread = 1.0;

protected:
    void UpdateIncrement() override;
    void UpdateDetune();
    // Wraps voice k's phase and reads its table entry.
    double VoiceValue(int k);
    virtual double BlockScale() const { return 0.2; }
};

// Three voices: the main one and voices 0 and 2; block form scaled by 1/3.
class TDSPDetuneOscLite : public TDSPDetuneOsc {
public:
    void Process() override;

protected:
    double BlockScale() const override { return 0.333333; }
};

} // namespace brindle
