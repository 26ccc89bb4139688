#include "effects/Delay.h"

#include "dsp/CpuClones.h"
#include "effects/EffectMath.h"
#include "effects/FeedbackLimit.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace brindle {

namespace {

constexpr int kLineMs = 4100;  // longest line, in milliseconds
constexpr int kLineSpare = 16; // samples each line carries beyond BufferLength
// A gain without a clamp still has to be a number: non-finite values count as 0.
double finiteOrZero(double v) {
    return std::isfinite(v) ? v : 0.0;
}

// The line's cell Delay samples behind the write point, wrapped into 0 .. Size - 1.
std::int32_t cellBehind(std::int32_t writePos, std::int32_t delay, std::int32_t size) {
    const std::int32_t cell = writePos - delay;
    return cell < 0 ? cell + size : cell;
}

// The read pass over `count` samples from sample `first` whose echoes lie in one unbroken stretch
// of cells: TReadPass::Sample on each, as a restrict-qualified loop that runs in vectors (wider
// ones where the processor has them, never fused: every lane gives Sample's result).
// While nothing moves, every ramp is its value + 0.0 throughout (what a zero step gives), worked
// out once instead of per sample.
template <bool Moving>
[[gnu::always_inline]] inline void
readStretchLoop(double* __restrict io, const double* __restrict noise,
                const double* __restrict cells, double* __restrict feed, int first, int count,
                double inputVolume, const TDSPStereoEffect::TBlockRamp& feedback, double wet,
                double wetStep, double dry, double dryStep) {
    constexpr auto at = TDSPStereoEffect::RampAt<Moving>;
    for (int s = 0; s < count; ++s) {
        const int k = first + s;
        const double w = cells[s];
        const double d = io[k] + noise[k];
        feed[k] = (d * inputVolume + w) * at(feedback.From, feedback.Step, k);
        io[k] = w * at(wet, wetStep, k) + d * at(dry, dryStep, k);
    }
}

BRINDLE_CLONES("avx2", "default")
void readStretch(double* __restrict io, const double* __restrict noise,
                 const double* __restrict cells, double* __restrict feed, int first, int count,
                 double inputVolume, TDSPStereoEffect::TBlockRamp feedback, double wet,
                 double wetStep, double dry, double dryStep) {
    if (feedback.Step != 0.0 || wetStep != 0.0 || dryStep != 0.0)
        readStretchLoop<true>(io, noise, cells, feed, first, count, inputVolume, feedback, wet,
                              wetStep, dry, dryStep);
    else
        readStretchLoop<false>(io, noise, cells, feed, first, count, inputVolume, feedback, wet,
                               wetStep, dry, dryStep);
}

// The write-back of `count` samples from sample `first` into one unbroken stretch of cells, the
// loop's saturation left out: own feed plus the other's feed along the cross-feed ramp. Returns
// whether every value lies within +-1 (false for NaN), where the saturation changes nothing. The
// check compares the magnitudes' bit patterns, which order as the magnitudes do and put NaN
// above every number, so it runs in vectors with the rest.
template <bool Moving>
[[gnu::always_inline]] inline bool
writeStretchLoop(double* __restrict cells, const double* __restrict feed,
                 const double* __restrict otherFeed, int first, int count,
                 const TDSPStereoEffect::TBlockRamp& cross) {
    constexpr std::int64_t kOneBits = 0x3FF0000000000000ll; // 1.0
    std::int64_t outside = 0;
    for (int s = 0; s < count; ++s) {
        const int k = first + s;
        const double v =
            otherFeed[k] * TDSPStereoEffect::RampAt<Moving>(cross.From, cross.Step, k) + feed[k];
        cells[s] = v;
        outside |= std::bit_cast<std::int64_t>(std::fabs(v)) > kOneBits;
    }
    return outside == 0;
}

BRINDLE_CLONES("avx2", "default")
bool writeStretch(double* __restrict cells, const double* __restrict feed,
                  const double* __restrict otherFeed, int first, int count,
                  TDSPStereoEffect::TBlockRamp cross) {
    return cross.Step != 0.0 ? writeStretchLoop<true>(cells, feed, otherFeed, first, count, cross)
                             : writeStretchLoop<false>(cells, feed, otherFeed, first, count, cross);
}

// What a read pass needs to know of one channel.
struct TReadPass {
    double* io;
    const double* line;
    std::int32_t size; // cells in the line
    std::int32_t writePos;
    double* feed;
    double inputVolume;
    TDSPStereoEffect::TBlockRamp feedback;
    double wet, wetStep, dry, dryStep; // the output gains before the block, and their steps
    int n;

    // One sample: echo w out of the line, dry plus echo to the output, the line's next input
    // (new input plus echo, scaled by the feedback gain) into feed.
    void Sample(int k, double w) const {
        const double d = io[k] + DenormalNoise[k];
        feed[k] = (d * inputVolume + w) * feedback.At(k);
        io[k] = w * (wet + double(k + 1) * wetStep) + d * (dry + double(k + 1) * dryStep);
    }

    // The echo of a held length: the cell written `delay` samples before each sample. A line
    // shorter than the block reads its last `delay` cells over and over, as a ring of that
    // length does, because this block's cells are written after the read pass.
    void Held(std::int32_t delay) const {
        std::int32_t cell = cellBehind(writePos, delay, size);
        if (delay >= n) {
            forEachStretch(cell, size, n, [&](int k0, std::int32_t p0, int count) {
                readStretch(io, DenormalNoise, line + p0, feed, k0, count, inputVolume, feedback,
                            wet, wetStep, dry, dryStep);
            });
            return;
        }
        for (int k = 0; k < n; ++k) {
            std::int32_t c = cell + k % delay;
            if (c >= size)
                c -= size;
            Sample(k, line[c]);
        }
    }

    // The echo while the read point glides from `reading` toward `delay`, linearly
    // interpolated between cells; ends exactly on the length once within kGlideSettled of it.
    void Gliding(std::int32_t delay, double& reading, double follow) const {
        for (int k = 0; k < n; ++k) {
            reading = glideToward(reading, double(delay), follow, kGlideMostPerSample);
            const double whole = std::floor(reading);
            const double fraction = reading - whole;
            // The point sits between the cells `whole` and `whole + 1` behind this sample.
            const std::int32_t nearer = cellBehind(writePos + k, std::int32_t(whole), size);
            const std::int32_t farther = nearer == 0 ? size - 1 : nearer - 1;
            Sample(k, line[nearer] + fraction * (line[farther] - line[nearer]));
        }
    }
};

// One channel of the write-back pass, from the block's first position onward: the channel's own
// feed plus the other channel's feed scaled by the cross-feed, held by the loop's saturation.
void writeChannel(double* line, std::int32_t pos, std::int32_t size, const double* feed,
                  const double* otherFeed, TDSPStereoEffect::TBlockRamp cross, int n) {
    forEachStretch(pos, size, n, [&](int k0, std::int32_t p0, int count) {
        if (!writeStretch(line + p0, feed, otherFeed, k0, count, cross))
            for (int s = 0; s < count; ++s)
                line[p0 + s] = saturateLoop(line[p0 + s]);
    });
}

} // namespace

TDSPXDelay::TDSPXDelay() {
    TimeUnit = 1; // ticks
    // Milliseconds per tick from the default tempo, so that lengths in ticks are right even
    // when the host's first tempo equals the default.
    TDSPStereoEffect::UpdateTiming();
    BufferLength = RateInfo->MsLength * kLineMs;
    UpdateLengths(); // the output gains stay 0 until the first setter
}

TDSPXDelay::~TDSPXDelay() {
    TDSPXDelay::Deallocate();
}

void TDSPXDelay::SetLengthL(std::int32_t Value) {
    if (Value == LengthL)
        return;
    LengthL = Value;
    UpdateCoefficients();
}

void TDSPXDelay::SetLengthR(std::int32_t Value) {
    if (Value == LengthR)
        return;
    LengthR = Value;
    UpdateCoefficients();
}

void TDSPXDelay::SetFeedbackL(float Value) {
    FeedbackL = finiteOrZero(Value);
}

void TDSPXDelay::SetFeedbackR(float Value) {
    FeedbackR = finiteOrZero(Value);
}

void TDSPXDelay::SetCrossLR(double Value) {
    if (Value == CrossLR)
        return;
    CrossLR = finiteOrZero(Value);
    UpdateCoefficients();
}

void TDSPXDelay::SetCrossRL(double Value) {
    if (Value == CrossRL)
        return;
    CrossRL = finiteOrZero(Value);
    UpdateCoefficients();
}

void TDSPXDelay::SetRateInfo(TDSPRateInfo* Info) {
    TDSPStereoEffect::SetRateInfo(Info);
    FilterL.SetRateInfo(RateInfo);
    FilterR.SetRateInfo(RateInfo);
    UpdateCoefficients();
}

void TDSPXDelay::Allocate() {
    TDSPStereoEffect::Allocate();
    BufferLength = RateInfo->MsLength * kLineMs;
    // The lines are made by the first block after a rate change; their memory is kept ready.
    const std::size_t lineBytes = std::size_t(BufferLength + kLineSpare) * sizeof(double);
    LineLRaw.Reserve(lineBytes);
    LineRRaw.Reserve(lineBytes);
    FeedLRaw.Reserve(std::size_t(RateInfo->BufferBytes));
    FeedRRaw.Reserve(std::size_t(RateInfo->BufferBytes));
}

void TDSPXDelay::Deallocate() {
    LineLRaw.Free();
    LineRRaw.Free();
    FeedLRaw.Free();
    FeedRRaw.Free();
    TDSPStereoEffect::Deallocate();
}

void TDSPXDelay::ResetPointers() {
    LineL = LineR = FeedL = FeedR = nullptr;
    TDSPStereoEffect::ResetPointers();
}

void TDSPXDelay::ClearState() {
    const std::size_t bytes = std::size_t(BufferLength + kLineSpare) * sizeof(double);
    if (LineL)
        std::memset(LineL, 0, bytes);
    if (LineR)
        std::memset(LineR, 0, bytes);
    // Silent lines have nothing to glide over: the next length takes effect at once.
    Running = false;
    ReadingL = DelayL;
    ReadingR = DelayR;
}

void TDSPXDelay::ResetSignal() {
    ClearState();
    FilterL.Clear();
    FilterR.Clear();
}

void TDSPXDelay::UpdateTiming() {
    TDSPStereoEffect::UpdateTiming();
    UpdateCoefficients();
}

std::int32_t TDSPXDelay::LineSamples(std::int32_t length) const {
    const double ms = TimeUnit != 0 ? double(length) * MsPerTick : double(length);
    const std::int32_t samples = nearestInt(ms * RateInfo->MsLength);
    return std::min(std::max(samples, 1), BufferLength - 1);
}

void TDSPXDelay::UpdateCoefficients() {
    TDSPStereoEffect::UpdateCoefficients();
    UpdateLengths();
}

void TDSPXDelay::UpdateLengths() {
    DelayL = LineSamples(LengthL);
    DelayR = LineSamples(LengthR);
    if (!Running) {
        ReadingL = DelayL;
        ReadingR = DelayR;
    }
    const std::int32_t M = RateInfo->MsLength;
    MaxDelayMs = M > 0 ? std::max(DelayL, DelayR) / M : 0;
}

void TDSPXDelay::AllocateLines() {
    const std::size_t lineBytes = std::size_t(BufferLength + kLineSpare) * sizeof(double);
    LineLRaw.Allocate(lineBytes);
    LineRRaw.Allocate(lineBytes);
    FeedLRaw.Allocate(std::size_t(RateInfo->BufferBytes));
    FeedRRaw.Allocate(std::size_t(RateInfo->BufferBytes));
    LineL = LineLRaw.Data();
    LineR = LineRRaw.Data();
    FeedL = FeedLRaw.Data();
    FeedR = FeedRRaw.Data();
    if (WritePos >= BufferLength)
        WritePos = 0;
    ClearState();
}

namespace {

// A read pass of one channel: at the held length, or gliding toward it. A glide needs the read
// point a block behind the write point all along (this block's cells are written afterwards);
// shorter lines take a new length at once.
void readChannel(const TReadPass& pass, std::int32_t delay, double& reading, double follow) {
    const double shortest = double(pass.n + 1);
    if (reading != double(delay) && (reading < shortest || double(delay) < shortest))
        reading = double(delay);
    if (reading == double(delay))
        pass.Held(delay);
    else
        pass.Gliding(delay, reading, follow);
}

} // namespace

void TDSPXDelay::ProcessStereo(double* Left, double* Right) noexcept {
    if (!WorkLeft || BufferLength < 2)
        return; // no rate set yet
    if (!LineL)
        AllocateLines();
    const int n = RateInfo->MsLength;
    const double follow = kGlideFollowPerMs / n;
    const TBlockGains g = BlockGains();
    readChannel({Left, LineL, BufferLength, WritePos, FeedL, InputVolume,
                 BlockRamp(LastFeedbackL, FeedbackL), g.WetLeft, g.StepWetLeft, g.DryLeft,
                 g.StepDryLeft, n},
                DelayL, ReadingL, follow);
    readChannel({Right, LineR, BufferLength, WritePos, FeedR, InputVolume,
                 BlockRamp(LastFeedbackR, FeedbackR), g.WetRight, g.StepWetRight, g.DryRight,
                 g.StepDryRight, n},
                DelayR, ReadingR, follow);
    if (FilterLOn)
        FilterL.ProcessBlock(FeedL);
    if (FilterROn)
        FilterR.ProcessBlock(FeedR);
    writeChannel(LineL, WritePos, BufferLength, FeedL, FeedR, BlockRamp(LastCrossRL, CrossRL), n);
    writeChannel(LineR, WritePos, BufferLength, FeedR, FeedL, BlockRamp(LastCrossLR, CrossLR), n);
    WritePos += n;
    if (WritePos >= BufferLength)
        WritePos -= BufferLength;
    Running = true;
}

} // namespace brindle
