#pragma once
// Chorus and flanger: each channel writes into its own circular delay line, and two taps read
// it at delays swept by their own LFO. A line's length (up to its whole memory) bounds the taps:
// a delay beyond it wraps round it. The taps are averaged into the channel's wet signal,
// which is fed back into its own line and cross-fed into the other channel's line. Short lines
// with feedback flange; longer ones chorus. Lengths are in milliseconds or in tempo ticks.

#include "dsp/Oscillator.h"
#include "effects/StereoEffect.h"
#include "effects/StereoLines.h"

namespace brindle {

class TDSPXChorus : public TDSPStereoEffect {
public:
    TDSPXChorus();
    ~TDSPXChorus() override;

    // LFO of tap 1 left, tap 2 left, tap 1 right, tap 2 right (Index clamped to 0 .. 3).
    TDSPOscillator& GetLfo(int Index);

    // Line lengths and base tap delays, in ms or ticks (TimeUnit), kept in single precision.
    void SetLengthL(double Value);
    void SetLengthR(double Value);
    void SetSizeL(double Value);
    void SetSizeR(double Value);
    // Each -1 .. 1.
    void SetFeedbackL(double Value);
    void SetFeedbackR(double Value);
    void SetCrossLR(double Value);
    void SetCrossRL(double Value);

    // Inherited; the LFOs step on ControlRateInfo; lengths for the new rate.
    void SetRateInfo(TDSPRateInfo* Info) override;
    // Inherited, then both delay lines (MsLength x 1050 samples each, silent).
    void Allocate() override;
    void Deallocate() override;
    void ResetPointers() override;
    void ClearState() override;
    void UpdateCoefficients() override;
    void UpdateTiming() override;
    // Puts the four LFOs back to their start phase; the lines keep their content.
    void Restart() override;
    void ProcessStereo(double* Left, double* Right) noexcept override;

    double CrossLR = 0.1;   // share of the left line input added into the right line
    double CrossRL = 0.1;   // share of the right line input added into the left line
    double FeedbackL = 0.1; // left wet signal back into the left line
    double FeedbackR = 0.1;
    // Feedback and cross-feed at the end of the last block, for the next block's ramps.
    double LastFeedbackL = kNoRamp, LastFeedbackR = kNoRamp;
    double LastCrossLR = kNoRamp, LastCrossRL = kNoRamp;
    double PrevTarget[4] = {}; // tap centre delays of the previous block, ms
    double LfoOut[4] = {};     // last LFO outputs
    float LengthL = 5.0f, LengthR = 5.0f;
    std::int32_t LineLengthL = 0, LineLengthR = 0; // samples
    // Where each line of LineLength entries stands (its next entry); taps are read from there.
    std::int32_t PosL = 0, PosR = 0;
    std::int32_t BufferLength = 0; // samples per allocated line: each line's ring
    std::int32_t WritePos = 0;     // the rings' next cell to be written
    double* LineL = nullptr;
    double* LineR = nullptr;
    double SizeSamplesL = 0.0, SizeSamplesR = 0.0; // base tap delays, samples
    // The base tap delays the taps stand at: while the rack plays they follow a changed size
    // gradually (a pitch bend, not a jump); otherwise they take it at once.
    double SizeNowL = 0.0, SizeNowR = 0.0;
    float SizeL = 0.0f, SizeR = 0.0f;
    // Tap 1 left, tap 2 left, tap 1 right, tap 2 right; amplitude = centre delay in ms.
    TDSPOscillator Lfo[4];
    bool FirstBlock = true;
    double Target[4] = {}; // tap centre delays of the current block, ms
    // Whether the taps run side by side where the processor can (the results are the same to
    // the last bit; off, they run one at a time).
    bool VectorTaps = true;

private:
    void UpdateLengths();
    void AllocateLines();
    // One step of every LFO: Target = amplitude + a quarter of the LFO output.
    void StepLfos();

    TStereoLines Lines; // owns LineL and LineR
};

} // namespace brindle
