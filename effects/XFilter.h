#pragma once
// The filter loop: each channel runs up to four filters in parallel on the same input. Each
// filter owns a time slot of a repeating loop (its length in milliseconds or ticks); triangular
// windows centred on the slots cross-fade the filters' outputs, so the sound moves from filter to
// filter in rhythm. With interpolation off the outputs are simply summed. An inter-channel time
// shift follows.

#include "dsp/MultiFilter.h"
#include "effects/StereoEffect.h"

#include <array>
#include <string_view>

namespace brindle {

class TDSPXXFilter : public TDSPStereoEffect {
public:
    static constexpr int kSlotCount = 4;

    // One filter and its share of the loop.
    struct TSlot {
        TDSPMultiFilter Filter;
        float Width = 0.0f; // share of the loop, 0..1
        std::int32_t SlotSamples = 0;
        float SlotMs = 0.0f;
        float Phase = 0.0f;       // 0..1; the window peaks at 0.5
        float Centre = 0.0f;      // position of the slot's centre in the loop, 0..1
        float Start = 0.0f;       // position of the slot's start in the loop, 0..1
        std::int32_t Length = 90; // in ms or ticks
    };

    enum : std::int32_t {
        InterpolationNone = 0,
        InterpolationDefault = 1,
        InterpolationLinear = 2
    };

    TDSPXXFilter();
    ~TDSPXXFilter() override;

    // Parameter path, between blocks.
    void SetFilterCount(std::int32_t Value);
    // Channel 0 left, 1 right; Index 0..3. Negative lengths count as 0.
    void SetSlotLength(int Channel, int Index, std::int32_t Value);
    void SetShift(double Value);
    void SetInterpolation(std::int32_t Value) { Interpolation = Value; }

    // Slot lengths in samples, loop lengths, widths and start phases from the slot lengths.
    void UpdateLoop();

    void SetRateInfo(TDSPRateInfo* Info) override;
    void Allocate() override;
    void Deallocate() override;
    void ResetPointers() override;
    void ClearState() override;
    // The shift lines and every slot filter's memory.
    void ResetSignal() override;
    // Output-stage gains and the shift line lengths.
    void UpdateCoefficients() override;
    void UpdateTiming() override;
    void Restart() override;
    // Audio path.
    void ProcessStereo(double* Left, double* Right) noexcept override;

    // Display name of an interpolation mode; empty outside 0..2.
    static std::string_view InterpolationName(std::int32_t Value);
    // Window shaping table entry n = 1 - (1 - n/4000)^5, 0 below the table and 1 above it.
    static float WindowShape(std::int32_t Index);

    std::int32_t ShiftBufferLength = 0; // samples per shift line, MsLength * 255
    std::int32_t ShiftBufferBytes = 0;
    std::int32_t Interpolation = InterpolationDefault;
    double Shift = 0.0; // inter-channel shift in ms; positive delays the right channel
    std::int32_t FilterCount = kSlotCount;
    double TotalMsL = 0.0, TotalMsR = 0.0;
    std::int32_t TotalSamplesL = 1, TotalSamplesR = 1;
    std::int32_t MaxFilters = kSlotCount;
    double PhaseStepL = 1.0, PhaseStepR = 1.0;
    // Each shift line: the next cell of its ring to be written, and its delay in samples (at
    // least 1: the unshifted channel is one sample late too).
    std::int32_t ShiftPosR = 0, ShiftLenR = 1, ShiftPosL = 0, ShiftLenL = 1;
    // Where the shift lines read, in samples behind; while the rack plays they glide to a changed
    // shift (a pitch bend, not a jump). ShiftRunning: the lines ran since their last clear.
    double ShiftReadingL = 1.0, ShiftReadingR = 1.0;
    bool ShiftRunning = false;
    std::array<TSlot, kSlotCount> SlotsL, SlotsR;
    TAlignedBuffer ShiftLineLRaw, ShiftLineRRaw;
    double* ShiftLineL = nullptr;
    double* ShiftLineR = nullptr;

private:
    void UpdateShiftLines();
    // Cells of each shift line's ring: the longest shift and a block beside it, and one more for
    // the interpolation of a gliding read; the bytes allocated for it.
    std::int32_t ShiftRingCells() const;
    std::size_t ShiftLineBytes() const;
    void UpdateChannelLoop(std::array<TSlot, kSlotCount>& slots, double& totalMs,
                           std::int32_t& totalSamples, double& phaseStep);
    // The first count slot filters of both channels over the block, each into its own buffer.
    void RunSlotFilters(const double* inL, const double* inR, int count, int n);
    // Both channels' slot outputs into WorkLeft and WorkRight, windowed or plainly summed.
    void MixChannels(float phaseStepL, float phaseStepR, int count, int n);
    // Slot Index's output buffer of channel c (0 left, 1 right).
    double* SlotOutput(int c, int Index);

    TAlignedBuffer SlotBuffer; // the slot filters' outputs for a block, left slots then right
};

} // namespace brindle
