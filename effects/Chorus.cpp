#include "effects/Chorus.h"

#include "effects/EffectMath.h"
#include "effects/FeedbackLimit.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace brindle {

namespace {

constexpr int kLineMs = 1050; // each line holds a little over one second

// A tap of a line of `length` entries whose entry `pos` is the next to be written, read at r
// samples, any real r: r is brought into 0 .. length, then linearly interpolated between entry
// floor(r) and the next one around the line. A tap delay longer than the line wraps round it;
// NaN reads entry 0. The entries are kept in a ring over the whole memory (`ringLength` cells,
// the next to be written at `write`) and found there by their age, so the line's length only
// decides which entries a tap reads: a length change moves no sample, and a tap within both the
// old and the new length reads on without a jump.
[[gnu::always_inline]] inline double readTap(const double* ring, std::int32_t ringLength,
                                             std::int32_t write, std::int32_t length,
                                             std::int32_t pos, double r) {
    if (r < 0.0)
        r += length;
    if (!(r >= 0.0 && r < length)) [[unlikely]] {
        r -= std::floor(r / length) * length;
        if (!(r >= 0.0 && r < length))
            r = 0.0;
    }
    const std::int32_t a = std::int32_t(r);
    // Entry a was written ageA samples ago, 1 .. length; the entry after it one sample later,
    // except that the entry after the newest is the oldest.
    std::int32_t ageA = pos - a;
    if (ageA <= 0)
        ageA += length;
    const std::int32_t ageB = ageA == 1 ? length : ageA - 1;
    std::int32_t cellA = write - ageA, cellB = write - ageB;
    if (cellA < 0)
        cellA += ringLength;
    if (cellB < 0)
        cellB += ringLength;
    return ring[cellA] + (ring[cellB] - ring[cellA]) * (r - a);
}

// Line length in samples for a length in ms: at least one sample, at most the buffer less one.
std::int32_t lineSamples(double samples, std::int32_t bufferLength) {
    return std::clamp(nearestInt(samples), 1, std::max(bufferLength - 1, 1));
}

// Base tap delay in samples, cut below the line length.
double sizeSamples(double samples, std::int32_t lineLength) {
    const double size = nearestInt(samples);
    return lineLength <= size + 1.0 ? lineLength - 1 : size;
}

// The base delay one block later, gliding from `now` toward `size` over m samples as the delay
// unit's lines move.
double followSize(double now, double size, int m) {
    return glideToward(now, size, kGlideFollowPerMs, kGlideMostPerSample * m);
}

// Single precision as stored; values beyond its range saturate, NaN stays NaN.
float toFloat(double value) {
    constexpr double kMax = std::numeric_limits<float>::max();
    return float(std::isnan(value) ? value : std::clamp(value, -kMax, kMax));
}

} // namespace

TDSPXChorus::TDSPXChorus() {
    for (TDSPOscillator& lfo : Lfo)
        lfo.SetRateInfo(&ControlRateInfo);
    BufferLength = RateInfo->MsLength * kLineMs;
    UpdateLengths();
}

TDSPXChorus::~TDSPXChorus() {
    TDSPXChorus::Deallocate();
}

TDSPOscillator& TDSPXChorus::GetLfo(int Index) {
    return Lfo[std::clamp(Index, 0, 3)];
}

void TDSPXChorus::SetLengthL(double Value) {
    LengthL = toFloat(Value);
    UpdateLengths();
}

void TDSPXChorus::SetLengthR(double Value) {
    LengthR = toFloat(Value);
    UpdateLengths();
}

void TDSPXChorus::SetSizeL(double Value) {
    SizeL = toFloat(Value);
    UpdateLengths();
}

void TDSPXChorus::SetSizeR(double Value) {
    SizeR = toFloat(Value);
    UpdateLengths();
}

void TDSPXChorus::SetFeedbackL(double Value) {
    if (Value != FeedbackL)
        FeedbackL = clampSetting(Value, -1.0, 1.0);
}

void TDSPXChorus::SetFeedbackR(double Value) {
    if (Value != FeedbackR)
        FeedbackR = clampSetting(Value, -1.0, 1.0);
}

void TDSPXChorus::SetCrossLR(double Value) {
    if (Value != CrossLR)
        CrossLR = clampSetting(Value, -1.0, 1.0);
}

void TDSPXChorus::SetCrossRL(double Value) {
    if (Value != CrossRL)
        CrossRL = clampSetting(Value, -1.0, 1.0);
}

void TDSPXChorus::UpdateLengths() {
    const double ms = RateInfo->MsLength * (TimeUnit != 0 ? double(MsPerTick) : 1.0);
    LineLengthL = lineSamples(LengthL * ms, BufferLength);
    LineLengthR = lineSamples(LengthR * ms, BufferLength);
    SizeSamplesL = sizeSamples(SizeL * ms, LineLengthL);
    SizeSamplesR = sizeSamples(SizeR * ms, LineLengthR);
    if (PosL >= LineLengthL)
        PosL = 0;
    if (PosR >= LineLengthR)
        PosR = 0;
}

void TDSPXChorus::SetRateInfo(TDSPRateInfo* Info) {
    TDSPStereoEffect::SetRateInfo(Info);
    for (TDSPOscillator& lfo : Lfo)
        lfo.SetRateInfo(&ControlRateInfo);
    // The LFOs came back at their start phase: the taps' ramps start again from there.
    FirstBlock = true;
    UpdateCoefficients();
}

void TDSPXChorus::Allocate() {
    TDSPStereoEffect::Allocate();
    BufferLength = RateInfo->MsLength * kLineMs;
    AllocateLines();
}

void TDSPXChorus::AllocateLines() {
    Lines.Allocate(std::size_t(BufferLength));
    WritePos = 0;
    LineL = Lines.Left();
    LineR = Lines.Right();
}

void TDSPXChorus::Deallocate() {
    Lines.Free();
    TDSPStereoEffect::Deallocate();
}

void TDSPXChorus::ResetPointers() {
    LineL = nullptr;
    LineR = nullptr;
    TDSPStereoEffect::ResetPointers();
}

void TDSPXChorus::ClearState() {
    Lines.Clear();
    // Silent lines start from their first cell: where a ring stands must not colour the taps'
    // interpolation of what is written next.
    PosL = PosR = WritePos = 0;
}

void TDSPXChorus::UpdateCoefficients() {
    TDSPStereoEffect::UpdateCoefficients();
    UpdateLengths();
}

void TDSPXChorus::UpdateTiming() {
    TDSPStereoEffect::UpdateTiming();
    UpdateCoefficients();
}

void TDSPXChorus::Restart() {
    for (TDSPOscillator& lfo : Lfo)
        lfo.Restart();
    // The taps' ramps start again from the LFOs' start phase, as after a rate change.
    FirstBlock = true;
}

void TDSPXChorus::StepLfos() {
    for (int i = 0; i < 4; ++i) {
        Lfo[i].Process();
        LfoOut[i] = Lfo[i].Out;
        Target[i] = Lfo[i].Amplitude() + 0.25 * LfoOut[i];
    }
}

void TDSPXChorus::ProcessStereo(double* Left, double* Right) noexcept {
    if (!LineL || !LineR)
        AllocateLines(); // only when no rate was ever set
    Lines.MarkWritten();
    if (FirstBlock) {
        StepLfos();
        FirstBlock = false;
    }
    std::copy(std::begin(Target), std::end(Target), std::begin(PrevTarget));
    StepLfos();

    // Tap delays in samples ramp linearly from the previous block's targets to this block's,
    // and from the base delays the taps stood at to the ones they move on to.
    const int m = RateInfo->MsLength;
    const double fromL = RackPlaying ? SizeNowL : SizeSamplesL;
    const double fromR = RackPlaying ? SizeNowR : SizeSamplesR;
    SizeNowL = followSize(fromL, SizeSamplesL, m);
    SizeNowR = followSize(fromR, SizeSamplesR, m);
    const double sizes[4] = {fromL, fromL, fromR, fromR};
    const double sizeSteps[4] = {(SizeNowL - fromL) * RampStep, (SizeNowL - fromL) * RampStep,
                                 (SizeNowR - fromR) * RampStep, (SizeNowR - fromR) * RampStep};
    double delay[4], step[4];
    for (int i = 0; i < 4; ++i) {
        delay[i] = m * PrevTarget[i] + sizes[i];
        step[i] = (Target[i] - PrevTarget[i]) * m * RampStep + sizeSteps[i];
    }

    const TBlockGains gains = BlockGains();
    // Feedback and cross-feed move across the block they change in while the rack plays.
    const TBlockRamp feedbackL = BlockRamp(LastFeedbackL, FeedbackL);
    const TBlockRamp feedbackR = BlockRamp(LastFeedbackR, FeedbackR);
    const TBlockRamp crossLR = BlockRamp(LastCrossLR, CrossLR);
    const TBlockRamp crossRL = BlockRamp(LastCrossRL, CrossRL);
    for (int j = 0; j < m; ++j) {
        const double inL = Left[j] * InputVolume + DenormalNoise[j];
        const double inR = Right[j] * InputVolume + DenormalNoise[j];
        for (int i = 0; i < 4; ++i)
            delay[i] += step[i];
        const double wetL =
            (readTap(LineL, BufferLength, WritePos, LineLengthL, PosL, PosL - delay[0]) +
             readTap(LineL, BufferLength, WritePos, LineLengthL, PosL, PosL - delay[1])) *
            0.5;
        const double wetR =
            (readTap(LineR, BufferLength, WritePos, LineLengthR, PosR, PosR - delay[2]) +
             readTap(LineR, BufferLength, WritePos, LineLengthR, PosR, PosR - delay[3])) *
            0.5;
        const double wL = wetL * feedbackL.At(j) + inL;
        const double wR = wetR * feedbackR.At(j) + inR;
        LineL[WritePos] = saturateLoop(wL + wR * crossRL.At(j));
        LineR[WritePos] = saturateLoop(wR + wL * crossLR.At(j));
        if (gains.DryNegligible) {
            Left[j] = wetL * gains.WetL(j);
            Right[j] = wetR * gains.WetR(j);
        } else {
            Left[j] = wetL * gains.WetL(j) + Left[j] * gains.DryL(j);
            Right[j] = wetR * gains.WetR(j) + Right[j] * gains.DryR(j);
        }
        PosL = advanceRing(PosL, LineLengthL);
        PosR = advanceRing(PosR, LineLengthR);
        WritePos = advanceRing(WritePos, BufferLength);
    }
}

} // namespace brindle
