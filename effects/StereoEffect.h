#pragma once
// Common base of the seven effect units: on/off switch, the output stage (wet and dry gains,
// wet/dry mix, pan, wet polarity per channel), input amount, tempo for tick-based lengths, and
// the wet work buffers. A unit processes one millisecond of stereo audio in place.

#include "dsp/DSPControl.h"
#include "dsp/VectorTypes.h"

#include <cmath>
#include <limits>

namespace brindle {

// Ceiling of a unit's output: the magnitudes of one block's samples, both channels, sum to at
// most 2^20 (+120 dBFS at a single sample, +81 dBFS as the block's mean), far above any stable
// setting (random whole settings peak below +40 dBFS). A block beyond it, or with a sample that
// is not finite, means a recursion of the unit ran away or was poisoned.
inline constexpr double kUnitOutputCeiling = 1048576.0;

class TDSPStereoEffect : public TDSPControl {
public:
    TDSPStereoEffect();
    ~TDSPStereoEffect() override;

    void SetRateInfo(TDSPRateInfo* Info) override;
    void Allocate() override;
    void Deallocate() override;
    void ResetPointers() override;
    void Process() override {}
    // Recomputes the output-stage gains; subclasses call this first from their own override.
    void UpdateCoefficients() override;

    // Milliseconds per tick (1/120 beat) from the tempo; tick-based subclasses then recompute
    // their lengths.
    virtual void UpdateTiming();
    virtual void Restart() {}
    virtual void ClearState() {}
    // Every signal memory of the unit back to silence: what ClearState clears, and the filter
    // memories, levels and section states that enabling a unit keeps. LFO phases, windows and
    // settings stay.
    virtual void ResetSignal() { ClearState(); }
    virtual void SetTempo(float Value);

    void SetGain(double Value);
    void SetDry(double Value);
    void SetInvertLeft(bool Value);
    void SetInvertRight(bool Value);
    void SetPan(double Value);
    void SetMix(double Value);
    void SetTimeUnit(std::uint8_t Value);
    void SetEnabled(bool Value);
    void SetInputAmount(double Value);
    void SetMasterInputAmount(double Value);

    // ProcessStereo with the unit's guard: when the block came in or goes out with a sample that
    // is not finite, or goes out beyond kUnitOutputCeiling, the unit restarts silent
    // (ResetSignal) and the block goes out as zeros: nothing non-finite is passed on, nothing of
    // it stays. InputFinite: the caller knows every input sample to be finite (the rack makes its
    // input finite before the first unit, and every unit's output is), so the input is not
    // checked again. Audio path.
    void Run(double* Left, double* Right, bool InputFinite = false) noexcept;

    // The output-stage gains of one block. While the rack plays (RackPlaying), gains that
    // changed since the last block move from their old values to the new ones linearly across
    // the block instead of stepping at its start; held gains are exactly the plain values.
    struct TBlockGains {
        double WetLeft, WetRight, DryLeft, DryRight;                 // just before the block
        double StepWetLeft, StepWetRight, StepDryLeft, StepDryRight; // per sample
        bool DryNegligible; // the dry path counts for nothing at both ends of the block
        // Whether any gain moves across the block (else each is its value + 0.0 throughout).
        bool Moving() const {
            return StepWetLeft != 0.0 || StepWetRight != 0.0 || StepDryLeft != 0.0 ||
                   StepDryRight != 0.0;
        }
        double WetL(int i) const { return WetLeft + double(i + 1) * StepWetLeft; }
        double WetR(int i) const { return WetRight + double(i + 1) * StepWetRight; }
        double DryL(int i) const { return DryLeft + double(i + 1) * StepDryLeft; }
        double DryR(int i) const { return DryRight + double(i + 1) * StepDryRight; }
        // Both channels at once (lane 0 left, lane 1 right), each lane as WetL/WetR, DryL/DryR.
        TDoublePair Wet(int i) const {
            return TDoublePair{WetLeft, WetRight} +
                   double(i + 1) * TDoublePair{StepWetLeft, StepWetRight};
        }
        TDoublePair Dry(int i) const {
            return TDoublePair{DryLeft, DryRight} +
                   double(i + 1) * TDoublePair{StepDryLeft, StepDryRight};
        }
    };
    // This block's gains; the next block moves on from the values in force now. Audio path.
    TBlockGains BlockGains() noexcept;
    // The values in force taken as the last block's, for a unit that does not run: when it runs
    // again its gains start where they are.
    void SettleGains() noexcept {
        EndWetLeft = WetLeft, EndWetRight = WetRight;
        EndDryLeft = DryLeft, EndDryRight = DryRight;
    }

    // A setting across one block: sample i takes From + (i + 1) * Step.
    struct TBlockRamp {
        double From, Step;
        double At(int i) const { return From + double(i + 1) * Step; }
    };
    // A ramp from From by Step at sample i, in a loop built once for ramps that move and once for
    // ramps that hold: held, the value is From + 0.0, exactly what the moving form gives with a
    // zero step, so both loops give the same samples and the held one works it out once.
    template <bool Moving> static double RampAt(double From, double Step, int i) {
        return Moving ? From + double(i + 1) * Step : From + 0.0;
    }
    // Two ramps side by side (lane 0 the first, lane 1 the second), each lane as TBlockRamp::At.
    struct TRampPair {
        TDoublePair From, Step;
        TRampPair(const TBlockRamp& First, const TBlockRamp& Second)
            : From{First.From, Second.From}, Step{First.Step, Second.Step} {}
        TDoublePair At(int i) const { return From + double(i + 1) * Step; }
    };
    // A Last value that starts no ramp: the setting's first block takes it at once.
    static constexpr double kNoRamp = std::numeric_limits<double>::quiet_NaN();
    // This block's ramp of a setting that stands at Now and stood at Last at the end of the last
    // block (Last then takes Now): from Last to Now across the block while the rack plays,
    // otherwise Now throughout. Audio path.
    TBlockRamp BlockRamp(double& Last, double Now) const noexcept {
        const double from = Last;
        Last = Now;
        if (RackPlaying && from != Now && std::isfinite(from))
            return {from, (Now - from) * RampStep};
        return {Now, 0.0};
    }

    // The block's input as the unit's own signal path takes it: (input + denormal noise) times the
    // input volume, into InLeft and InRight (never the input buffers themselves).
    void ScaleInput(const double* Left, const double* Right, double* InLeft,
                    double* InRight) const noexcept;

    // Dry plus wet for one block: Left[i] = Left[i] * DryLeft + wetLeft[i] * WetLeft, and the
    // same on the right, with the block's gains.
    void MixOutput(double* Left, double* Right, const double* wetLeft, const double* wetRight,
                   const TBlockGains& Gains) const;

    bool Enabled = true;
    bool UseExtraBuffers = false;
    float Tempo = 120.0f;      // beats per minute
    float MsPerTick = 5.0f;    // ms per 1/120 beat
    std::uint8_t TimeUnit = 0; // 0 milliseconds, otherwise ticks
    double Mix = 0.4;          // 0..1
    double LeftFactor = 0.0;
    double RightFactor = 0.0;
    double Pan = 0.4; // 0..1; 1 sends the wet signal to the left only
    double WetLeft = 0.0;
    double DryLeft = 0.0;
    double WetRight = 0.0;
    double DryRight = 0.0;
    bool InvertLeft = false;
    bool InvertRight = false;
    double Gain = 0.6; // wet gain, -32..32
    double Dry = 1.0;  // dry gain, -32..32
    double MasterInputAmount = 1.0;
    double InputAmount = 1.0;
    double InputVolume = 1.0;   // InputAmount * MasterInputAmount
    double RampStep = 0.0;      // 1 / MsLength: per-sample step of a ramp across a block
    bool DryNegligible = false; // |DryLeft| < 1e-4
    bool RackPlaying = false;   // set by the rack: audio plays, settings glide instead of jumping
    // The gains the last block ended on.
    double EndWetLeft = 0.0, EndWetRight = 0.0, EndDryLeft = 0.0, EndDryRight = 0.0;
    TAlignedBuffer ExtraLeftRaw, ExtraRightRaw;
    double* ExtraLeft = nullptr;
    double* ExtraRight = nullptr;
    std::unique_ptr<double[]> WorkLeftRaw, WorkRightRaw;
    double* WorkLeft = nullptr;
    double* WorkRight = nullptr;
};

} // namespace brindle
