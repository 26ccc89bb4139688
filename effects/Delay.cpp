#include "effects/Delay.h"

#include "effects/EffectMath.h"
#include "effects/FeedbackLimit.h"

#include <algorithm>
#include <cstring>

namespace brindle {

namespace {

constexpr int kLineMs = 4100;  // longest line, in milliseconds
constexpr int kLineSpare = 16; // samples each line carries beyond BufferLength
// A gain without a clamp still has to be a number: non-finite values count as 0.
double finiteOrZero(double v) {
    return std::isfinite(v) ? v : 0.0;
}

// The positions of a ring of `length` entries from `pos` on, n of them, cut into stretches that
// end where the ring wraps: body(first index of the stretch in the block, first cell, count).
template <typename Body>
void forEachStretch(std::int32_t& pos, std::int32_t length, int n, Body body) {
    if (pos < 0 || pos >= length)
        pos = 0;
    for (int k = 0; k < n;) {
        const int stretch = std::min(n - k, length - pos);
        body(k, pos, stretch);
        pos += stretch;
        if (pos >= length)
            pos = 0;
        k += stretch;
    }
}

// One channel of the read pass: echo out of the line, dry plus echo to the output, and the
// line's next input (new input plus echo, scaled by the feedback gain) into feed.
void readChannel(double* io, const double* line, std::int32_t& pos, std::int32_t delay,
                 double* feed, double inputVolume, double feedback, double wet, double dry, int n) {
    forEachStretch(pos, delay, n, [&](int k0, std::int32_t p0, int count) {
        for (int s = 0; s < count; ++s) {
            const int k = k0 + s;
            const double d = io[k] + DenormalNoise[k];
            const double w = line[p0 + s];
            feed[k] = (d * inputVolume + w) * feedback;
            io[k] = w * wet + d * dry;
        }
    });
}

// One channel of the write-back pass, from the block's first position onward: the channel's own
// feed plus the other channel's feed scaled by the cross-feed, held by the loop's saturation.
void writeChannel(double* line, std::int32_t pos, std::int32_t delay, const double* feed,
                  const double* otherFeed, double cross, int n) {
    forEachStretch(pos, delay, n, [&](int k0, std::int32_t p0, int count) {
        for (int s = 0; s < count; ++s)
            line[p0 + s] = saturateLoop(otherFeed[k0 + s] * cross + feed[k0 + s]);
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
    if (PosL >= DelayL)
        PosL = 0;
    if (PosR >= DelayR)
        PosR = 0;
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
    if (PosL >= BufferLength)
        PosL = 0;
    if (PosR >= BufferLength)
        PosR = 0;
    ClearState();
}

void TDSPXDelay::ProcessStereo(double* Left, double* Right) noexcept {
    if (!WorkLeft || BufferLength < 2)
        return; // no rate set yet
    if (!LineL)
        AllocateLines();
    const int n = RateInfo->MsLength;
    const std::int32_t startL = PosL, startR = PosR;
    readChannel(Left, LineL, PosL, DelayL, FeedL, InputVolume, FeedbackL, WetLeft, DryLeft, n);
    readChannel(Right, LineR, PosR, DelayR, FeedR, InputVolume, FeedbackR, WetRight, DryRight, n);
    if (FilterLOn)
        FilterL.ProcessBlock(FeedL);
    if (FilterROn)
        FilterR.ProcessBlock(FeedR);
    writeChannel(LineL, startL, DelayL, FeedL, FeedR, CrossRL, n);
    writeChannel(LineR, startR, DelayR, FeedR, FeedL, CrossLR, n);
}

} // namespace brindle
