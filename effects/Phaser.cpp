#include "effects/Phaser.h"

#include "dsp/CpuClones.h"
#include "effects/AllPassPairs.h"
#include "effects/EffectMath.h"
#include "effects/FeedbackLimit.h"

#include <algorithm>
#include <cmath>

namespace brindle {

namespace {

constexpr double kShiftLineMs = 255.0;
constexpr int kShiftLineSpare = 20;
constexpr double kMaxShift = 254.5;    // ms
constexpr double kAlignedShift = 0.05; // ms; shorter shifts leave both channels aligned
// Bound of the shaped LFO value: exp(2v) stays finite and the clamp to 0 .. 1 decides anyway.
constexpr double kMaxSweep = 300.0;

// Writes this sample's output into the shift line and returns what the line held.
double throughShiftLine(double* line, std::int32_t& position, std::int32_t length, double value) {
    const double out = line[position];
    line[position] = value;
    position = advanceRing(position, length);
    return out;
}

// The all-pass coefficients of a block: where they start and their per-sample steps; and the
// loop's feedback and cross-feed gains across the block.
struct TPhaserRamps {
    double StartL, StartR, StepL, StepR;
    TDSPStereoEffect::TBlockRamp FeedbackL, FeedbackR, CrossLR, CrossRL;
};

void setShiftLength(std::int32_t& length, std::int32_t& position, std::int32_t newLength) {
    length = newLength;
    if (position >= length)
        position = 0;
}

// The common stages of both chains, paired: Count of them known when compiling, their memories
// held in registers across the block; Count 0 takes the count from the block (Common).
template <int Count> struct TPairedStages {
    TDoublePair Memory[Count];
    explicit TPairedStages(double* pairs, int) {
        for (int n = 0; n < Count; ++n)
            Memory[n] = TDoublePair{pairs[2 * n], pairs[2 * n + 1]};
    }
    void Store(double* pairs) const {
        for (int n = 0; n < Count; ++n) {
            pairs[2 * n] = Memory[n][0];
            pairs[2 * n + 1] = Memory[n][1];
        }
    }
    TDoublePair Run(TDoublePair c, TDoublePair x) { return AllPassPairsFixed<Count>(Memory, c, x); }
};

template <> struct TPairedStages<0> {
    double* Pairs;
    int Common;
    TPairedStages(double* pairs, int common) : Pairs(pairs), Common(common) {}
    void Store(double*) const {}
    TDoublePair Run(TDoublePair c, TDoublePair x) { return AllPassPairs(Pairs, Common, c, x); }
};

// The stages beyond the common ones, of the channel whose chain is longer, one at a time.
[[gnu::always_inline]] inline void runLongerChain(TDSPXPhaser& P, TDoublePair c, TDoublePair& ap,
                                                  int Common) {
    const double cL = c[0], cR = c[1];
    double apL = ap[0], apR = ap[1];
    const double kL = (1.0 - cL) * (1.0 + cL), kR = (1.0 - cR) * (1.0 + cR);
    for (int n = Common; n < P.StagesL; ++n)
        AllPassStage(P.StateL[n], cL, kL, apL);
    for (int n = Common; n < P.StagesR; ++n)
        AllPassStage(P.StateR[n], cR, kR, apR);
    ap = TDoublePair{apL, apR};
}

// One block's samples: the coefficients' ramps, both chains (the common stages paired in
// Pairs), the mix, the loop and the shift lines.
template <int Count>
[[gnu::always_inline]] inline void
runSamples(TDSPXPhaser& P, double* Left, double* Right, const TPhaserRamps& Ramps, double* Pairs,
           int Common, const TDSPStereoEffect::TBlockGains& Out, int Frames) noexcept {
    TPairedStages<Count> stages(Pairs, Common);
    // Both channels side by side, lane 0 left, lane 1 right, each lane doing its channel's
    // arithmetic.
    const TDoublePair step{Ramps.StepL, Ramps.StepR};
    const TDSPStereoEffect::TRampPair feedback(Ramps.FeedbackL, Ramps.FeedbackR);
    const TDSPStereoEffect::TRampPair cross(Ramps.CrossRL, Ramps.CrossLR);
    const TDoublePair volume{P.InputVolume, P.InputVolume};
    TDoublePair c{Ramps.StartL, Ramps.StartR};
    // What the loop feeds back, as the mix of the sample before and its feedback gain: their
    // product joins the chain's entry in one multiply-add, on the chain, while the input's part
    // is made beside it. The block starts from the product the last block left.
    TDoublePair back{P.FbStateL, P.FbStateR}, backGain{1.0, 1.0};
    for (int j = 0; j < Frames; ++j) {
        c += step;
        const TDoublePair in{Left[j], Right[j]};
        const TDoublePair entry = in * volume + DenormalNoise[j];
        TDoublePair ap = limitFeedback(entry + back * backGain);
        ap = stages.Run(c, ap);
        if (Common < P.StagesL || Common < P.StagesR) [[unlikely]]
            runLongerChain(P, c, ap, Common);
        // The mixed signals feed both the output and the loop: a loop that runs away settles
        // at the saturation's ceiling.
        const TDoublePair swapped{ap[1], ap[0]};
        const TDoublePair x = saturateLoop(ap + swapped * cross.At(j));
        back = x;
        backGain = feedback.At(j);
        const TDoublePair out =
            Out.DryNegligible ? x * Out.Wet(j) : in * Out.Dry(j) + x * Out.Wet(j);
        Left[j] = throughShiftLine(P.ShiftLineL, P.ShiftPosL, P.ShiftLenL, out[0]);
        Right[j] = throughShiftLine(P.ShiftLineR, P.ShiftPosR, P.ShiftLenR, out[1]);
    }
    const TDoublePair fedBack = back * backGain;
    P.FbStateL = fedBack[0];
    P.FbStateR = fedBack[1];
    stages.Store(Pairs);
}

// Built with fused multiply-add for processors that have it and without for the others; the
// choice is made once, when the library loads. The short chains users run most have their own
// copy of the sample loop, their memories in registers.
BRINDLE_CLONES("fma", "default")
void RunSamples(TDSPXPhaser& P, double* Left, double* Right, const TPhaserRamps& Ramps,
                double* Pairs, int Common, const TDSPStereoEffect::TBlockGains& Out,
                int Frames) noexcept {
    switch (Common) {
    case 2:
        return runSamples<2>(P, Left, Right, Ramps, Pairs, Common, Out, Frames);
    case 4:
        return runSamples<4>(P, Left, Right, Ramps, Pairs, Common, Out, Frames);
    case 6:
        return runSamples<6>(P, Left, Right, Ramps, Pairs, Common, Out, Frames);
    case 8:
        return runSamples<8>(P, Left, Right, Ramps, Pairs, Common, Out, Frames);
    default:
        return runSamples<0>(P, Left, Right, Ramps, Pairs, Common, Out, Frames);
    }
}

} // namespace

TDSPXPhaser::TDSPXPhaser() : ShapeNorm(1.0 / (std::exp(2.0) - 1.0)) {
    for (TDSPOscillator& lfo : Lfo)
        lfo.SetRateInfo(&ControlRateInfo);
    ClearState();
}

TDSPXPhaser::~TDSPXPhaser() {
    TDSPXPhaser::Deallocate();
}

TDSPOscillator& TDSPXPhaser::GetLfo(int Index) {
    return Lfo[std::clamp(Index, 0, 1)];
}

void TDSPXPhaser::SetPhaseL(double Value) {
    if (Value != PhaseL)
        PhaseL = clampSetting(Value, 0.0, 1.0);
}

void TDSPXPhaser::SetPhaseR(double Value) {
    if (Value != PhaseR)
        PhaseR = clampSetting(Value, 0.0, 1.0);
}

void TDSPXPhaser::SetDepthL(double Value) {
    if (Value != DepthL)
        DepthL = clampSetting(Value, 0.0, 1.0);
}

void TDSPXPhaser::SetDepthR(double Value) {
    if (Value != DepthR)
        DepthR = clampSetting(Value, 0.0, 1.0);
}

void TDSPXPhaser::SetFeedbackL(double Value) {
    if (Value != FeedbackL)
        FeedbackL = clampSetting(Value, -1.0, 1.0);
}

void TDSPXPhaser::SetFeedbackR(double Value) {
    if (Value != FeedbackR)
        FeedbackR = clampSetting(Value, -1.0, 1.0);
}

void TDSPXPhaser::SetCrossLR(double Value) {
    if (Value != CrossLR)
        CrossLR = clampSetting(Value, -1.0, 1.0);
}

void TDSPXPhaser::SetCrossRL(double Value) {
    if (Value != CrossRL)
        CrossRL = clampSetting(Value, -1.0, 1.0);
}

void TDSPXPhaser::SetShift(double Value) {
    if (Value == Shift)
        return;
    Shift = clampSetting(Value, -kMaxShift, kMaxShift);
    UpdateCoefficients();
}

void TDSPXPhaser::SetStagesL(int Value) {
    SetStages(StagesL, Value);
}

void TDSPXPhaser::SetStagesR(int Value) {
    SetStages(StagesR, Value);
}

// Even, 2 .. MaxStages. A count that ends where it already is leaves the memories alone.
void TDSPXPhaser::SetStages(std::int32_t& stages, int value) {
    int count = std::min(value, MaxStages);
    if (count % 2 != 0)
        --count;
    count = std::max(count, 2);
    if (count == stages)
        return;
    stages = count;
    ClearState();
}

void TDSPXPhaser::UpdateCoefficients() {
    TDSPStereoEffect::UpdateCoefficients();
    // The delayed channel's line gets the shift's length; the other passes in one sample.
    std::int32_t lengthL = 1, lengthR = 1;
    if (std::fabs(Shift) >= kAlignedShift) {
        const std::int32_t length = std::clamp(nearestInt(std::fabs(Shift) * RateInfo->MsLength), 1,
                                               std::max(ShiftBufferLength - 1, 1));
        (Shift > 0.0 ? lengthR : lengthL) = length;
    }
    setShiftLength(ShiftLenL, ShiftPosL, lengthL);
    setShiftLength(ShiftLenR, ShiftPosR, lengthR);
}

void TDSPXPhaser::SetRateInfo(TDSPRateInfo* Info) {
    TDSPStereoEffect::SetRateInfo(Info);
    ClearState();
    for (TDSPOscillator& lfo : Lfo)
        lfo.SetRateInfo(&ControlRateInfo);
    UpdateCoefficients();
}

void TDSPXPhaser::Allocate() {
    TDSPStereoEffect::Allocate();
    ShiftBufferLength = nearestInt(RateInfo->MsLength * kShiftLineMs);
    AllocateShiftLines();
}

void TDSPXPhaser::AllocateShiftLines() {
    ShiftLines.Allocate(std::size_t(ShiftBufferLength + kShiftLineSpare));
    ShiftLineL = ShiftLines.Left();
    ShiftLineR = ShiftLines.Right();
}

void TDSPXPhaser::Deallocate() {
    ShiftLines.Free();
    TDSPStereoEffect::Deallocate();
}

void TDSPXPhaser::ResetPointers() {
    ShiftLineL = nullptr;
    ShiftLineR = nullptr;
    TDSPStereoEffect::ResetPointers();
}

void TDSPXPhaser::ClearState() {
    std::fill(std::begin(StateL), std::end(StateL), 0.0);
    std::fill(std::begin(StateR), std::end(StateR), 0.0);
    FbStateL = FbStateR = 0.0;
    PrevGainL = PrevGainR = 0.0;
    ShiftLines.Clear();
}

void TDSPXPhaser::Restart() {
    for (TDSPOscillator& lfo : Lfo)
        lfo.Restart();
}

// v = amplitude + a quarter of the LFO output, shaped exponentially to s = (e^2v - 1)/(e^2 - 1)
// (0 at v = 0, 1 at v = 1); the coefficient falls from 1 - (1 - depth) phase as s grows.
double TDSPXPhaser::GainTarget(TDSPOscillator& lfo, double phase, double depth) {
    lfo.Process();
    const double v = clampSetting(lfo.Amplitude() + 0.25 * lfo.Out, -kMaxSweep, kMaxSweep);
    const double s = (std::exp(2.0 * v) - 1.0) * ShapeNorm;
    const double g = 1.0 - (1.0 - depth) * phase - depth * (1.0 - phase) * s;
    return std::clamp(g, 0.0, 1.0);
}

// A stage whose coefficient sits at 1 (depth 0, or a sweep held at its top) integrates its input:
// its output stays the input, negated, but its memory wanders off without bound and comes out
// all at once when the coefficient moves. Checked once per block against kStageLimit, the loops'
// soft saturation brings such memories back; a non-finite memory clears its chain.
void TDSPXPhaser::GuardStages() {
    if (StateWithin(StateL, std::size_t(StagesL), kStageLimit) &&
        StateWithin(StateR, std::size_t(StagesR), kStageLimit)) [[likely]]
        return;
    SaturateState(StateL, std::size_t(StagesL), kStageLimit);
    SaturateState(StateR, std::size_t(StagesR), kStageLimit);
}

void TDSPXPhaser::ProcessStereo(double* Left, double* Right) noexcept {
    if (!ShiftLineL || !ShiftLineR) {
        AllocateShiftLines(); // only when no rate was ever set
        ClearState();
    }
    ShiftLines.MarkWritten();
    const double gainL = GainTarget(Lfo[0], PhaseL, DepthL);
    const double gainR = GainTarget(Lfo[1], PhaseR, DepthR);
    const double stepL = (gainL - PrevGainL) * RampStep;
    const double stepR = (gainR - PrevGainR) * RampStep;
    const double cL = PrevGainL, cR = PrevGainR;

    // The stages both channels have run as pairs; the longer chain finishes alone.
    const int common = std::min(StagesL, StagesR);
    alignas(16) double pairs[2 * kStateLength];
    LoadPairs(StateL, StateR, common, pairs);

    const TBlockGains out = BlockGains();
    // Feedback and cross-feed move across the block they change in while the rack plays.
    const TPhaserRamps ramps{cL,
                             cR,
                             stepL,
                             stepR,
                             BlockRamp(LastFeedbackL, FeedbackL),
                             BlockRamp(LastFeedbackR, FeedbackR),
                             BlockRamp(LastCrossLR, CrossLR),
                             BlockRamp(LastCrossRL, CrossRL)};
    RunSamples(*this, Left, Right, ramps, pairs, common, out, RateInfo->MsLength);
    StorePairs(pairs, common, StateL, StateR);
    GuardStages();
    PrevGainL = gainL;
    PrevGainR = gainR;
}

} // namespace brindle
