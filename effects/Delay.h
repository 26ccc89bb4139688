#pragma once
// The stereo echo: one circular line per channel with its own length, feedback gain and optional
// filter in the feedback path, and cross-feed of each channel's feedback signal into the other
// line (ping-pong when the cross-feed is high and the own feedback low). Lengths count ticks of
// the host tempo or milliseconds (TimeUnit; this unit starts in ticks).
//
// Each line holds the longest length; the echo is read the line's length behind the write
// point. A length changed while audio runs moves the read point there gradually, bending the
// pitch as a tape delay does instead of jumping; once there, the echo is the plain cell again.

#include "dsp/MultiFilter.h"
#include "effects/StereoEffect.h"

#include <limits>

namespace brindle {

class TDSPXDelay : public TDSPStereoEffect {
public:
    TDSPXDelay();
    ~TDSPXDelay() override;

    // Parameter path, between blocks.
    void SetLengthL(std::int32_t Value);
    void SetLengthR(std::int32_t Value);
    void SetFeedbackL(float Value);
    void SetFeedbackR(float Value);
    void SetFilterLOn(bool Value) { FilterLOn = Value; }
    void SetFilterROn(bool Value) { FilterROn = Value; }
    void SetCrossLR(double Value);
    void SetCrossRL(double Value);

    // Rate change: attaches the record, sizes the lines (allocated in the next block).
    void SetRateInfo(TDSPRateInfo* Info) override;
    void Allocate() override;
    void Deallocate() override;
    void ResetPointers() override;
    void ClearState() override;
    // The lines and both feedback filters.
    void ResetSignal() override;
    void UpdateTiming() override;
    // Output-stage gains, then the line lengths in samples and MaxDelayMs.
    void UpdateCoefficients() override;
    // Audio path.
    void ProcessStereo(double* Left, double* Right) noexcept override;

    double CrossLR = 0.0; // share of the left feedback signal written into the right line
    double CrossRL = 0.0; // share of the right feedback signal written into the left line
    bool FilterROn = false, FilterLOn = false;
    std::int32_t BufferLength = 0;             // samples per line: MsLength * 4100
    std::int32_t DelayL = 1, DelayR = 1;       // lengths in samples, 1 .. BufferLength - 1
    std::int32_t LengthL = 100, LengthR = 100; // in ticks or ms
    TAlignedBuffer FeedLRaw, FeedRRaw, LineLRaw, LineRRaw;
    double* FeedL = nullptr; // per-block feedback signals
    double* FeedR = nullptr;
    double* LineL = nullptr; // the lines, BufferLength + 16 samples each
    double* LineR = nullptr;
    std::int32_t WritePos = 0;               // the cell the block's first sample writes
    double ReadingL = 1.0, ReadingR = 1.0;   // where the echo is read, samples behind WritePos
    bool Running = false;                    // a block has run since the lines were silenced
    double FeedbackL = 0.1, FeedbackR = 0.1; // line input and feedback gain, not clamped
    // Feedback and cross-feed gains at the end of the last block: a changed gain moves across
    // the next block while the rack plays (NaN: none yet, take the new one at once).
    double LastFeedbackL = kNoGain, LastFeedbackR = kNoGain;
    double LastCrossLR = kNoGain, LastCrossRL = kNoGain;
    TDSPMultiFilter FilterL, FilterR;        // feedback filters
    std::int32_t MaxDelayMs = 0;             // longest line in whole milliseconds, for the engine

private:
    static constexpr double kNoGain = std::numeric_limits<double>::quiet_NaN();
    std::int32_t LineSamples(std::int32_t length) const;
    void UpdateLengths();
    void AllocateLines();
};

} // namespace brindle
