#pragma once
// Phaser: each channel runs through an even number of first-order all-pass stages sharing one
// coefficient that the channel's LFO sweeps; mixed with the dry signal, the all-passes cut
// moving notches into the spectrum. The channel's result is fed back into its input and
// cross-fed into the other channel, and a final shift line delays one channel against the other.

#include "dsp/Oscillator.h"
#include "effects/StereoEffect.h"
#include "effects/StereoLines.h"

namespace brindle {

class TDSPXPhaser : public TDSPStereoEffect {
public:
    TDSPXPhaser();
    ~TDSPXPhaser() override;

    // LFO of the left (0) or right (1) channel (Index clamped to 0 .. 1).
    TDSPOscillator& GetLfo(int Index);

    // Bias and depth of the sweep, each 0 .. 1.
    void SetPhaseL(double Value);
    void SetPhaseR(double Value);
    void SetDepthL(double Value);
    void SetDepthR(double Value);
    // Each -1 .. 1.
    void SetFeedbackL(double Value);
    void SetFeedbackR(double Value);
    void SetCrossLR(double Value);
    void SetCrossRL(double Value);
    // Inter-channel shift in ms, -254.5 .. 254.5: positive delays the right channel.
    void SetShift(double Value);
    // All-pass stages per channel: even, 2 .. MaxStages. A change silences the memories.
    void SetStagesL(int Value);
    void SetStagesR(int Value);

    // Inherited, silenced; the LFOs step on ControlRateInfo; shift lengths for the new rate.
    void SetRateInfo(TDSPRateInfo* Info) override;
    // Inherited, then both shift lines (255 ms each, silent).
    void Allocate() override;
    void Deallocate() override;
    void ResetPointers() override;
    void ClearState() override;
    void UpdateCoefficients() override;
    void Restart() override;
    void ProcessStereo(double* Left, double* Right) noexcept override;

    static constexpr int kStateLength = 101;

    double PhaseL = 0.0, PhaseR = 0.0;
    double DepthL = 0.0, DepthR = 0.0;
    double PrevGainL = 0.0, PrevGainR = 0.0; // coefficients at the end of the previous block
    double FbStateL = 0.0, FbStateR = 0.0;   // feedback carried into the next sample
    double CrossLR = 0.1;                    // share of the left result added to the right
    double CrossRL = 0.1;                    // share of the right result added to the left
    double FeedbackL = 0.1, FeedbackR = 0.1;
    // Feedback and cross-feed at the end of the last block, for the next block's ramps (NaN:
    // none yet).
    double LastFeedbackL = kNoRamp, LastFeedbackR = kNoRamp;
    double LastCrossLR = kNoRamp, LastCrossRL = kNoRamp;
    std::int32_t MaxStages = 64;
    std::int32_t StagesL = 4, StagesR = 4;
    double StateL[kStateLength] = {};
    double StateR[kStateLength] = {};
    double Shift = 0.0; // ms
    double ShapeNorm;   // 1 / (e^2 - 1)
    std::int32_t ShiftPosR = 0, ShiftLenR = 100;
    std::int32_t ShiftPosL = 0, ShiftLenL = 1;
    std::int32_t ShiftBufferLength = 1000; // samples per shift line (20 more are allocated)
    double* ShiftLineL = nullptr;
    double* ShiftLineR = nullptr;
    TDSPOscillator Lfo[2];

private:
    // Bound of an all-pass memory: 2^20. A stage's memory reaches 1 / (1 - c) times its input,
    // so with inputs within full scale only coefficients within 1e-6 of 1 come near it.
    static constexpr double kStageLimit = 1048576.0;
    void GuardStages();
    void SetStages(std::int32_t& stages, int value);
    void AllocateShiftLines();
    // All-pass coefficient this block's LFO step asks for, 0 .. 1.
    double GainTarget(TDSPOscillator& lfo, double phase, double depth);

    TStereoLines ShiftLines; // owns ShiftLineL and ShiftLineR
};

} // namespace brindle
