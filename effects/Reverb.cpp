#include "effects/Reverb.h"

#include "dsp/CpuClones.h"
#include "effects/CombLines.h"
#include "effects/EffectMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace brindle {

namespace {

constexpr double kTuningRate = 44100.0;   // the tunings count samples at this rate
constexpr std::int32_t kRightSpread = 23; // extra samples of the right channel's lines
constexpr std::int32_t kMinLineLength = 10;
constexpr std::int32_t kMinPreDelay = 2;
constexpr double kAllpassGain = 0.7;
constexpr double kLog2Of0001 = -9.965784;  // log2(0.001)
constexpr double kDampScale = 0.007874016; // 1 / 127
constexpr std::int32_t kSilentBlockLimit = 380;

// One all-pass stage over n samples whose cells lie in one unbroken stretch of its line. A
// sample reads the cell written a line length ago and writes it anew, so the samples of a
// stretch do not depend on each other and run side by side in vectors; where the processor has
// fused multiply-add (x86-64-v3), each multiply and its add are one instruction.
[[gnu::always_inline]] inline double allpassStep(double& cell, double x) {
    const double t = cell;
    const double m = kAllpassGain * t + x;
    cell = m;
    return t - kAllpassGain * m;
}

[[gnu::always_inline]] inline void allpassStage(double* __restrict cell, double* __restrict io,
                                                int n) {
    for (int k = 0; k < n; ++k)
        io[k] = allpassStep(cell[k], io[k]);
}

// Four stages in series over a stretch in which none of their lines wraps: each sample passes
// the four in turn, exactly as four passes of allpassStage would take it, with one load and one
// store of io instead of four.
[[gnu::always_inline]] inline void allpassFour(double* __restrict a, double* __restrict b,
                                               double* __restrict c, double* __restrict d,
                                               double* __restrict io, int n) {
    for (int k = 0; k < n; ++k)
        io[k] = allpassStep(d[k], allpassStep(c[k], allpassStep(b[k], allpassStep(a[k], io[k]))));
}

// A channel's `count` all-passes in series over n samples of io, in stretches that end where a
// line wraps; positions move on. Four stages run in one pass, fewer one after the other.
BRINDLE_CLONES("arch=x86-64-v3", "default")
void allpassChain(double* const* lines, const std::int32_t* lengths, std::int32_t* positions,
                  int count, double* io, int n) {
    for (int j = 0; j < count; ++j)
        if (positions[j] < 0 || positions[j] >= lengths[j])
            positions[j] = 0;
    if (count != 4) {
        for (int j = 0; j < count; ++j)
            forEachStretch(positions[j], lengths[j], n, [&](int first, std::int32_t pos, int size) {
                allpassStage(lines[j] + pos, io + first, size);
            });
        return;
    }
    for (int i = 0; i < n;) {
        int stretch = n - i;
        for (int j = 0; j < 4; ++j)
            stretch = std::min(stretch, lengths[j] - positions[j]);
        allpassFour(lines[0] + positions[0], lines[1] + positions[1], lines[2] + positions[2],
                    lines[3] + positions[3], io + i, stretch);
        for (int j = 0; j < 4; ++j) {
            positions[j] += stretch;
            if (positions[j] >= lengths[j])
                positions[j] = 0;
        }
        i += stretch;
    }
}

// The pre-delay over `count` samples from sample `first` whose cells lie in one unbroken stretch
// of its ring: each cell is read out into the comb input, then written with its feedback and the
// new mono input. No cell is read after it is written, so the samples run in vectors.
template <bool Moving>
[[gnu::always_inline]] inline void
preDelayLoop(const double* __restrict left, const double* __restrict right,
             const double* __restrict noise, double* __restrict cells, double* __restrict input,
             int first, int count, double volume, const TDSPStereoEffect::TBlockRamp& feedback) {
    for (int s = 0; s < count; ++s) {
        const int i = first + s;
        const double v = (left[i] + right[i]) * volume + noise[i];
        const double d = cells[s];
        input[i] = d;
        cells[s] =
            d * TDSPStereoEffect::RampAt<Moving>(feedback.From, feedback.Step, i) + v + noise[i];
    }
}

BRINDLE_CLONES("avx2", "default")
void preDelayStretch(const double* __restrict left, const double* __restrict right,
                     const double* __restrict noise, double* __restrict cells,
                     double* __restrict input, int first, int count, double volume,
                     TDSPStereoEffect::TBlockRamp feedback) {
    if (feedback.Step != 0.0)
        preDelayLoop<true>(left, right, noise, cells, input, first, count, volume, feedback);
    else
        preDelayLoop<false>(left, right, noise, cells, input, first, count, volume, feedback);
}

// Line lengths at 44100 Hz and room size 64. A tuning without lengths draws random ones.
struct TReverbTuning {
    std::string_view Name;
    std::array<std::int32_t, TDSPReverbX::kCombsPerChannel> Combs;
    std::array<std::int32_t, TDSPReverbX::kAllpassesPerChannel> Allpasses;
    bool Random;
};

constexpr std::array<TReverbTuning, TDSPReverbX::kTypeCount> kTunings = {{
    {"Big1", {}, {}, true},
    {"Big2", {3592, 3400, 3560, 3950, 3245, 2200, 3000, 400}, {910, 1100, 690, 200}, false},
    {"Medium1", {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617}, {225, 341, 441, 556}, false},
    {"Medium2", {910, 1288, 1078, 980, 1200, 778, 902, 1400}, {300, 178, 420, 800}, false},
    {"Medium3", {2610, 2600, 2560, 2550, 2345, 2100, 2000, 2400}, {700, 1000, 600, 1800}, false},
    {"Medium4", {610, 3600, 560, 1550, 545, 2500, 1000, 3000}, {500, 1490, 480, 1024}, false},
    {"Small", {910, 900, 890, 880, 870, 880, 890, 900}, {200, 174, 200, 226}, false},
}};

// Random "Big1" lengths: base + trunc(u * span) for u uniform in [0, 1).
struct TRandomSpan {
    std::int32_t Base, Span;
};
constexpr TRandomSpan kRandomComb = {800, 1400};
constexpr TRandomSpan kRandomAllpass = {500, 500};

const std::int32_t kNoSilentBlocks = 0;

// A tuned length in samples at the given rate.
std::int32_t lineLength(double tableLength, double roomSize, bool spread, double rate) {
    double t = tableLength * roomSize;
    if (spread)
        t += kRightSpread;
    t = rate / kTuningRate * t;
    return std::max(truncInt(t), kMinLineLength);
}

void zero(TAlignedBuffer& buffer, std::int32_t samples) {
    if (buffer.Data())
        std::memset(buffer.Data(), 0, std::size_t(samples) * sizeof(double));
}

} // namespace

TDSPReverbX::TDSPReverbX() : SilentBlocks(&kNoSilentBlocks) {}

TDSPReverbX::~TDSPReverbX() {
    TDSPReverbX::Deallocate();
}

std::string_view TDSPReverbX::TypeName(std::int32_t Type) {
    return Type >= 0 && Type < kTypeCount ? kTunings[std::size_t(Type)].Name : std::string_view();
}

// Loop gains for a decay of 60 dB in about 0.69 T seconds, T = 60^(Time/127) - 0.97.
void TDSPReverbX::SetTime(double Value) {
    Time = clampSetting(Value, 0.0, 127.0);
    const double T = std::pow(60.0, Time / 127.0) - 0.97;
    const double rate = RateInfo->SampleRate;
    for (int i = 0; i < kCombs; ++i)
        CombFeedback[std::size_t(i)] =
            -std::exp(kLog2Of0001 * CombLength[std::size_t(i)] / rate / T);
}

void TDSPReverbX::SetDamp(double Value) {
    Damp = clampSetting(Value, 0.0, 127.0);
    const double open = 1.0 - Damp * kDampScale;
    DampCoef = open * open;
}

void TDSPReverbX::SetPreDelay(double Value) {
    PreDelay = clampSetting(Value, 0.0, 127.0);
    PreDelayBuffer.Free();
    const double ms = 50.0 * PreDelay / 127.0;
    PreDelayLength =
        std::max(truncInt(RateInfo->SampleRate * (ms * ms - 1.0) / 1000.0), kMinPreDelay);
    PreDelayPos = 0;
}

void TDSPReverbX::SetPreDelayFeedback(double Value) {
    PreDelayFeedback = clampSetting(Value, -0.985, 0.985);
}

void TDSPReverbX::SetRoomSize(double Value) {
    Value = clampSetting(Value, 0.0, 127.0);
    if (Value == 0.0)
        Value = 64.0;
    RoomSizeValue = Value;
    double s = (Value - 64.0) / 64.0;
    if (s > 0.0)
        s *= 2.0;
    RoomSize = std::pow(10.0, s);
    RoomSizeRoot = std::sqrt(RoomSize);
    SetReverbType(ReverbType);
}

void TDSPReverbX::SetReverbType(std::int32_t Value) {
    ReverbType = std::uint8_t(std::clamp(Value, 0, kTypeCount - 1));
    Retune();
    ClearState();
}

void TDSPReverbX::SetCombCount(std::int32_t Value) {
    CombCount = std::clamp(Value, 0, kCombsPerChannel);
}

void TDSPReverbX::SetAllpassCount(std::int32_t Value) {
    AllpassCount = std::clamp(Value, 0, kAllpassesPerChannel);
}

// New lengths for the current type, room size and rate; the lines follow in the next block.
void TDSPReverbX::Retune() {
    for (TAlignedBuffer& buffer : CombBuffer)
        buffer.Free();
    for (TAlignedBuffer& buffer : AllpassBuffer)
        buffer.Free();
    const TReverbTuning& tuning = kTunings[ReverbType];
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    const auto randomLength = [&](TRandomSpan span) {
        return double(span.Base + truncInt(uniform(Random) * span.Span));
    };
    const double rate = RateInfo->SampleRate;
    for (int i = 0; i < kCombs; ++i) {
        const double table = tuning.Random ? randomLength(kRandomComb)
                                           : tuning.Combs[std::size_t(i % kCombsPerChannel)];
        // The spread starts at comb 9: comb 8 keeps the length of comb 0.
        CombLength[std::size_t(i)] = lineLength(table, RoomSize, i > kCombsPerChannel, rate);
        CombPos[std::size_t(i)] = 0;
        CombLowpass[std::size_t(i)] = 0.0;
    }
    for (int i = 0; i < kAllpasses; ++i) {
        const double table = tuning.Random
                                 ? randomLength(kRandomAllpass)
                                 : tuning.Allpasses[std::size_t(i % kAllpassesPerChannel)];
        // Likewise from stage 5: stage 4 keeps the length of stage 0.
        AllpassLength[std::size_t(i)] = lineLength(table, RoomSize, i > kAllpassesPerChannel, rate);
        AllpassPos[std::size_t(i)] = 0;
    }
    SetTime(Time);
}

void TDSPReverbX::SetRateInfo(TDSPRateInfo* Info) {
    TDSPStereoEffect::SetRateInfo(Info);
    Filter1.SetRateInfo(RateInfo);
    Filter2.SetRateInfo(RateInfo);
}

void TDSPReverbX::Allocate() {
    TDSPStereoEffect::Allocate();
    SetTime(Time);
    InputBuffer.Allocate(std::size_t(RateInfo->BufferBytes));
    ReserveLines();
    ClearState();
}

// Every line's longest length at this rate (the longest tuning at room size 127, the longest
// pre-delay), so re-tuning and pre-delay changes on the audio thread find their memory.
void TDSPReverbX::ReserveLines() {
    const double rate = RateInfo->SampleRate;
    const double largestRoom = std::pow(10.0, (127.0 - 64.0) / 64.0 * 2.0);
    const auto longest = [&](int line, bool comb) {
        double table =
            comb ? kRandomComb.Base + kRandomComb.Span : kRandomAllpass.Base + kRandomAllpass.Span;
        for (const TReverbTuning& tuning : kTunings)
            if (!tuning.Random)
                table = std::max<double>(table, comb ? tuning.Combs[std::size_t(line)]
                                                     : tuning.Allpasses[std::size_t(line)]);
        return table;
    };
    for (int i = 0; i < kCombs; ++i) {
        const double table = longest(i % kCombsPerChannel, true);
        CombBuffer[std::size_t(i)].Reserve(
            std::size_t(lineLength(table, largestRoom, i > kCombsPerChannel, rate)) *
            sizeof(double));
    }
    for (int i = 0; i < kAllpasses; ++i) {
        const double table = longest(i % kAllpassesPerChannel, false);
        AllpassBuffer[std::size_t(i)].Reserve(
            std::size_t(lineLength(table, largestRoom, i > kAllpassesPerChannel, rate)) *
            sizeof(double));
    }
    const std::int32_t longestPreDelay =
        std::max(truncInt(rate * (50.0 * 50.0 - 1.0) / 1000.0), kMinPreDelay);
    PreDelayBuffer.Reserve(std::size_t(longestPreDelay) * sizeof(double));
}

void TDSPReverbX::Deallocate() {
    InputBuffer.Free();
    PreDelayBuffer.Free();
    for (TAlignedBuffer& buffer : CombBuffer)
        buffer.Free();
    for (TAlignedBuffer& buffer : AllpassBuffer)
        buffer.Free();
    TDSPStereoEffect::Deallocate();
}

void TDSPReverbX::ResetPointers() {
    TDSPStereoEffect::ResetPointers();
}

void TDSPReverbX::ClearState() {
    for (int i = 0; i < kCombs; ++i) {
        zero(CombBuffer[std::size_t(i)], CombLength[std::size_t(i)]);
        CombLowpass[std::size_t(i)] = 0.0;
        CombPos[std::size_t(i)] = 0;
    }
    for (int i = 0; i < kAllpasses; ++i) {
        zero(AllpassBuffer[std::size_t(i)], AllpassLength[std::size_t(i)]);
        AllpassPos[std::size_t(i)] = 0;
    }
    zero(PreDelayBuffer, PreDelayLength);
    PreDelayPos = 0;
}

void TDSPReverbX::ResetSignal() {
    ClearState();
    Filter1.Clear();
    Filter2.Clear();
}

void TDSPReverbX::Restart() {
    Random.seed(kRandomSeed);
    if (kTunings[ReverbType].Random) {
        Retune(); // the lines come back zero-filled from their reserved memory
        ClearState();
    }
}

bool TDSPReverbX::LinesReady() const {
    return PreDelayBuffer.Data() && CombBuffer[0].Data();
}

// Lines freed by a re-tune, a pre-delay change or a rate change come back zero-filled.
void TDSPReverbX::AllocateLines() {
    for (int i = 0; i < kCombs; ++i)
        if (!CombBuffer[std::size_t(i)].Data())
            CombBuffer[std::size_t(i)].Allocate(std::size_t(CombLength[std::size_t(i)]) *
                                                sizeof(double));
    for (int i = 0; i < kAllpasses; ++i)
        if (!AllpassBuffer[std::size_t(i)].Data())
            AllpassBuffer[std::size_t(i)].Allocate(std::size_t(AllpassLength[std::size_t(i)]) *
                                                   sizeof(double));
    if (!PreDelayBuffer.Data())
        PreDelayBuffer.Allocate(std::size_t(PreDelayLength) * sizeof(double));
}

// Parallel feedback combs with a one-pole low-pass in each loop, summed into each channel's
// output (effects/CombLines.h).
void TDSPReverbX::RunCombs(double* outLeft, double* outRight, int n) {
    TCombLine combs[kCombs];
    const int count = CombCount;
    const auto load = [&](int first) {
        for (int j = 0; j < count; ++j) {
            const std::size_t comb = std::size_t(first + j);
            combs[first + j] = {CombBuffer[comb].Data(), CombLength[comb], CombPos[comb],
                                CombFeedback[comb], CombLowpass[comb]};
        }
    };
    load(0);
    load(kCombsPerChannel);
    RunCombLinePairs(combs, combs + kCombsPerChannel, count, InputBuffer.Data(), outLeft, outRight,
                     n, DampCoef);
    for (int c = 0; c < kCombs; c += kCombsPerChannel) {
        for (int j = c; j < c + count; ++j) {
            CombPos[std::size_t(j)] = combs[j].Position;
            CombLowpass[std::size_t(j)] = combs[j].Lowpass;
        }
    }
}

// All-pass diffusers with gain 0.7, in series, in place on out.
void TDSPReverbX::RunAllpasses(int first, double* out, int n) {
    double* lines[kAllpassesPerChannel];
    for (int j = 0; j < AllpassCount; ++j)
        lines[j] = AllpassBuffer[std::size_t(first + j)].Data();
    allpassChain(lines, AllpassLength.data() + first, AllpassPos.data() + first, AllpassCount, out,
                 n);
}

void TDSPReverbX::ProcessStereo(double* Left, double* Right) noexcept {
    double* input = InputBuffer.Data();
    if (!input || !WorkLeft)
        return; // no rate set yet
    const int n = RateInfo->MsLength;
    const bool tuned = CombLength[0] > 0;
    if (tuned && !LinesReady())
        AllocateLines();
    if (!PreDelayBuffer.Data())
        PreDelayBuffer.Allocate(std::size_t(PreDelayLength) * sizeof(double));

    const TBlockGains gains = BlockGains();
    if (*SilentBlocks > kSilentBlockLimit) {
        // Long silence at the plug-in output: the tail is frozen, only the dry path runs.
        for (int i = 0; i < n; ++i) {
            Left[i] *= gains.DryL(i);
            Right[i] *= gains.DryR(i);
        }
        return;
    }

    double* preDelay = PreDelayBuffer.Data();
    const double volume = InputVolume * 0.5;
    // The pre-delay's feedback moves across the block it changes in while the rack plays.
    const TBlockRamp feedback = BlockRamp(LastPreDelayFeedback, PreDelayFeedback);
    forEachStretch(PreDelayPos, PreDelayLength, n, [&](int first, std::int32_t pos, int count) {
        preDelayStretch(Left, Right, DenormalNoise, preDelay + pos, input, first, count, volume,
                        feedback);
    });
    if (Filter1On)
        Filter1.ProcessBlock(input);
    if (Filter2On)
        Filter2.ProcessBlock(input);

    std::fill(WorkLeft, WorkLeft + n, 0.0);
    std::fill(WorkRight, WorkRight + n, 0.0);
    if (tuned) {
        RunCombs(WorkLeft, WorkRight, n);
        RunAllpasses(0, WorkLeft, n);
        RunAllpasses(kAllpassesPerChannel, WorkRight, n);
    }
    MixOutput(Left, Right, WorkLeft, WorkRight, gains);
}

} // namespace brindle
