#pragma once
// The reverb: the stereo input summed to mono passes a pre-delay with feedback and up to two
// filters, then feeds per output channel a bank of parallel feedback combs (a low-pass in each
// loop damps the highs) followed by all-pass diffusers in series. The right channel's lines are
// slightly longer than the left's, so the two tails differ. Settings use a 0..127 scale.

#include "dsp/MultiFilter.h"
#include "effects/StereoEffect.h"

#include <array>
#include <cstdint>
#include <random>
#include <string_view>

namespace brindle {

class TDSPReverbX : public TDSPStereoEffect {
public:
    static constexpr int kCombsPerChannel = 8;
    static constexpr int kAllpassesPerChannel = 4;
    static constexpr int kCombs = 2 * kCombsPerChannel;         // 0..7 left, 8..15 right
    static constexpr int kAllpasses = 2 * kAllpassesPerChannel; // 0..3 left, 4..7 right
    static constexpr int kTypeCount = 7;

    TDSPReverbX();
    ~TDSPReverbX() override;

    // Parameter path, between blocks.
    void SetTime(double Value);
    void SetDamp(double Value);
    void SetPreDelay(double Value);
    void SetPreDelayFeedback(double Value);
    void SetRoomSize(double Value);
    void SetReverbType(std::int32_t Value);
    void SetFilter1On(bool Value) { Filter1On = Value; }
    void SetFilter2On(bool Value) { Filter2On = Value; }
    void SetCombCount(std::int32_t Value);
    void SetAllpassCount(std::int32_t Value);
    // The engine's count of consecutive silent output blocks; past 380 the wet path stops.
    void AttachSilentBlocks(const std::int32_t& Blocks) { SilentBlocks = &Blocks; }

    // Display name of a tuning ("Big1" .. "Small"); empty outside 0..6.
    static std::string_view TypeName(std::int32_t Type);

    // Rate change: both filters follow; lengths in samples stay, the lines are re-allocated in
    // the next block.
    void SetRateInfo(TDSPRateInfo* Info) override;
    void Allocate() override;
    void Deallocate() override;
    void ResetPointers() override;
    void ClearState() override;
    // ClearState and both input filters.
    void ResetSignal() override;
    // The random tuning ("Big1") draws its lengths again from the generator's first values, as
    // a new unit does: the same settings give the same lengths whatever was drawn before.
    void Restart() override;
    // Audio path.
    void ProcessStereo(double* Left, double* Right) noexcept override;

    std::int32_t AllpassCount = kAllpassesPerChannel; // stages used per channel, 0..4
    std::int32_t CombCount = kCombsPerChannel;        // combs used per channel, 0..8
    double Time = 0.0;                                // reverb time, 0..127
    double PreDelay = 0.0;                            // 0..127
    double PreDelayFeedback = 0.0;                    // -0.985..0.985
    double LastPreDelayFeedback = kNoRamp; // at the end of the last block, for the next's ramp
    double Damp = 0.0;                                // high damping, 0..127
    double RoomSizeValue = 0.0;                       // 0..127, 0 counts as 64
    std::int32_t PreDelayLength = 2;                  // samples, at least 2
    std::int32_t PreDelayPos = 0;
    double DampCoef = 0.0; // pole of the comb low-passes: 1 holds, 0 passes
    double RoomSize = 0.0; // length factor, 0.1 .. 93
    double RoomSizeRoot = 0.0;
    std::array<std::int32_t, kCombs> CombLength{};        // samples; 0 until the first tuning
    std::array<std::int32_t, kAllpasses> AllpassLength{}; // samples
    std::array<TAlignedBuffer, kCombs> CombBuffer;
    std::array<std::int32_t, kCombs> CombPos{};
    std::array<double, kCombs> CombFeedback{}; // negative loop gains
    std::array<double, kCombs> CombLowpass{};  // state of each loop's low-pass
    std::array<TAlignedBuffer, kAllpasses> AllpassBuffer;
    std::array<std::int32_t, kAllpasses> AllpassPos{};
    TAlignedBuffer PreDelayBuffer;
    TAlignedBuffer InputBuffer; // mono reverb input of one block
    bool Filter1On = false, Filter2On = false;
    std::uint8_t ReverbType = 0; // tuning 0..6
    TDSPMultiFilter Filter1, Filter2;
    const std::int32_t* SilentBlocks; // the engine's counter, or a process-wide zero

private:
    void ReserveLines();
    void Retune();
    void AllocateLines();
    bool LinesReady() const;
    void RunCombs(double* outLeft, double* outRight, int n);
    void RunAllpasses(int first, double* out, int n);

    static constexpr std::uint32_t kRandomSeed = 0x52564258u;
    std::mt19937 Random{kRandomSeed}; // draws the random "Big1" tunings
};

} // namespace brindle
