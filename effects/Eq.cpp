#include "effects/Eq.h"

#include "effects/EffectMath.h"

#include "dsp/CpuClones.h"
#include "dsp/Filter.h"
#include "dsp/SettingGlide.h"
#include "dsp/VectorTypes.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace brindle {

namespace {

constexpr double kDbToLog2 = 0.115524530093324;      // ln 2 / 6: 6 dB doubles the gain
constexpr double kMaxFrequencyShare = 100.0 / 201.0; // centre frequency limit, share of R
constexpr double kPi = 3.14159265358979323846;

// Linear gain of a setting in dB, 2^(dB / 6).
double gainOf(double dB) {
    return std::exp(dB * kDbToLog2);
}

// True when the eight highest bits of the exponent field are all zero: |y| < 2^-1015.
bool isTiny(double y) {
    return (std::bit_cast<std::uint64_t>(y) & 0x7F80000000000000ull) == 0;
}

} // namespace

void TDSP3BandEQ::SetFrequency(double Value) {
    Frequency = clampSetting(Value, 1.0, 32767.0);
    UpdateCoefficients();
}

void TDSP3BandEQ::SetHighGain(double Value) {
    HighGain = clampSetting(Value, -15.0, 15.0);
    UpdateCoefficients();
}

void TDSP3BandEQ::SetLowGain(double Value) {
    LowGain = clampSetting(Value, -15.0, 15.0);
    UpdateCoefficients();
}

void TDSP3BandEQ::SetMidGain(double Value) {
    MidGain = clampSetting(Value, -15.0, 15.0);
    UpdateCoefficients();
}

void TDSP3BandEQ::SetPower(double Value) {
    Power = clampSetting(Value, 0.01, 0.99);
    UpdateCoefficients();
}

void TDSP3BandEQ::UpdateCoefficients() {
    const double gLow = gainOf(LowGain);
    const double gMid = gainOf(MidGain);
    const double gHigh = gainOf(HighGain);
    const double rate = RateInfo->SampleRate;
    const double f = std::min(Frequency * RateInfo->RateRatio, rate * kMaxFrequencyShare);
    // Prewarping: the analogue centre (s = j) lands exactly on f.
    const double k = 1.0 / std::tan(2.0 * kPi * f * RateInfo->SamplePeriod * 0.5);
    const double G = k * k;
    const double c = k / Power;
    const double n = 1.0 / (G + 1.0 + c);
    B0 = n * (c * gMid + gLow + G * gHigh);
    B1 = n * (2.0 * gLow - 2.0 * G * gHigh);
    B2 = n * (G * gHigh + gLow - c * gMid);
    A1 = n * (2.0 - 2.0 * G);
    A2 = n * (G + 1.0 - c);
}

namespace {

// One step of the section: y from the coefficients and the two previous inputs and outputs,
// flushed to 0 below 2^-1015; the state moves on by one sample.
struct TSectionCoefs {
    double B0, B1, B2, A1, A2;
};
struct TSectionState {
    double x1, x2, y1, y2;
};

double sectionStep(const TSectionCoefs& c, TSectionState& s, double x) {
    // The last output's term last: the rest is known a sample ahead, off the recursion.
    double y = (c.B0 * x + c.B1 * s.x1 + c.B2 * s.x2 - c.A2 * s.y2) - c.A1 * s.y1;
    if (isTiny(y))
        y = 0.0;
    s.x2 = s.x1;
    s.x1 = x;
    s.y2 = s.y1;
    s.y1 = y;
    return y;
}

} // namespace

void TDSP3BandEQ::Process() {
    TSectionState s{X1, X2, Y1, Y2};
    Out = sectionStep({B0, B1, B2, A1, A2}, s, In);
    X0 = In;
    X1 = s.x1, X2 = s.x2, Y1 = s.y1, Y2 = s.y2;
}

bool TDSP3BandEQ::TakeHeld() noexcept {
    if (Ran && !(Settings() == Held))
        return false;
    Held = Settings();
    Ran = true;
    return true;
}

// The same step as Process, with coefficients and state kept in locals across the block.
void TDSP3BandEQ::ProcessBlock(double* Buffer) noexcept {
    const int n = RateInfo->MsLength;
    if (n <= 0)
        return;
    if (!TakeHeld()) {
        GlideBlock(Buffer, n);
        return;
    }
    const TSectionCoefs c{B0, B1, B2, A1, A2};
    TSectionState s{X1, X2, Y1, Y2};
    for (int i = 0; i < n; ++i)
        Buffer[i] = sectionStep(c, s, Buffer[i]);
    EndBlock(s.x1, s.x2, s.y1, s.y2);
}

namespace {

// sectionStep on two sections at once, lane 0 and lane 1: the same operations in the same
// order, the flush below 2^-1015 lane by lane.
struct TPairCoefs {
    TDoublePair B0, B1, B2, A1, A2;
};
struct TPairState {
    TDoublePair x1, x2, y1, y2;
};

// The exponent's eight highest bits are all zero exactly below this magnitude; NaN compares
// false, as isTiny keeps it.
constexpr double kTinyBound = 0x1p-1015;

// n samples of both buffers, lane 0 the left section, lane 1 the right. Each step waits for the
// one before it, so the loop carries the product A1 y1 itself, taken from the unflushed output:
// only where an output flushed does its product become A1 (+0) (NaN for an infinite or NaN A1, as
// the step alone gives). That is a branch the processor predicts, so a step waits for the
// multiply alone, never for the flush test.
BRINDLE_CLONES("avx2", "default")
void runSectionPair(const TPairCoefs& c, TPairState& state, double* left, double* right, int n) {
    const std::int64_t magnitudeBits = std::numeric_limits<std::int64_t>::max();
    const TInt64Pair magnitude = {magnitudeBits, magnitudeBits};
    const TDoublePair bound = {kTinyBound, kTinyBound};
    const TInt64Pair flushedProduct = reinterpret_cast<TInt64Pair>(c.A1 * TDoublePair{0.0, 0.0});
    TPairState s = state;
    TDoublePair a1y1 = c.A1 * s.y1;
#pragma GCC unroll 2 // two samples per turn: the states change places by renaming, not moves
    for (int i = 0; i < n; ++i) {
        const TDoublePair x = {left[i], right[i]};
        const TDoublePair y = (c.B0 * x + c.B1 * s.x1 + c.B2 * s.x2 - c.A2 * s.y2) - a1y1;
        const TInt64Pair bits = reinterpret_cast<TInt64Pair>(y);
        const TInt64Pair tiny = reinterpret_cast<TDoublePair>(bits & magnitude) < bound;
        a1y1 = c.A1 * y;
        if (tiny[0] | tiny[1]) [[unlikely]] // only where the signal has all but died away
            a1y1 = reinterpret_cast<TDoublePair>(
                (reinterpret_cast<TInt64Pair>(a1y1) & ~tiny) | (flushedProduct & tiny));
        s.x2 = s.x1;
        s.x1 = x;
        s.y2 = s.y1;
        s.y1 = reinterpret_cast<TDoublePair>(bits & ~tiny);
        left[i] = s.y1[0];
        right[i] = s.y1[1];
    }
    state = s;
}

} // namespace

void TDSP3BandEQ::ProcessPair(TDSP3BandEQ& Left, TDSP3BandEQ& Right, double* BufferL,
                              double* BufferR) noexcept {
    const int n = Left.RateInfo->MsLength;
    if (n <= 0 || Right.RateInfo->MsLength != n || !Left.TakeHeld() || !Right.TakeHeld()) {
        Left.ProcessBlock(BufferL);
        Right.ProcessBlock(BufferR);
        return;
    }
    const TPairCoefs c{{Left.B0, Right.B0},
                       {Left.B1, Right.B1},
                       {Left.B2, Right.B2},
                       {Left.A1, Right.A1},
                       {Left.A2, Right.A2}};
    TPairState s{
        {Left.X1, Right.X1}, {Left.X2, Right.X2}, {Left.Y1, Right.Y1}, {Left.Y2, Right.Y2}};
    runSectionPair(c, s, BufferL, BufferR, n);
    Left.EndBlock(s.x1[0], s.x2[0], s.y1[0], s.y2[0]);
    Right.EndBlock(s.x1[1], s.x2[1], s.y1[1], s.y2[1]);
}

// Frequency, width and gains jump when they are modulated: the state is held to the filters'
// bound (dsp/Filter.h), and cleared when it is not finite.
void TDSP3BandEQ::EndBlock(double x1, double x2, double y1, double y2) noexcept {
    TSectionState s{x1, x2, y1, y2};
    GuardState(s, kFilterStateLimit);
    X0 = s.x1;
    X1 = s.x1, X2 = s.x2, Y1 = s.y1, Y2 = s.y2;
}

void TDSP3BandEQ::Apply(const TSettings& s) {
    Frequency = s.Frequency;
    LowGain = s.LowGain;
    MidGain = s.MidGain;
    HighGain = s.HighGain;
    Power = s.Power;
    UpdateCoefficients();
}

void TDSP3BandEQ::GlideBlock(double* Buffer, int n) noexcept {
    const TSettings from = Held, to = Settings();
    TSectionState s{X1, X2, Y1, Y2};
    const TFrequencyGlide frequency(from.Frequency, to.Frequency);
    GlideInSteps(
        n,
        [&](double t, bool last) {
            const auto along = [t](double a, double b) { return a + (b - a) * t; };
            Apply(last ? to
                       : TSettings{frequency.At(t), along(from.LowGain, to.LowGain),
                                   along(from.MidGain, to.MidGain),
                                   along(from.HighGain, to.HighGain), along(from.Power, to.Power)});
        },
        [&](int first, int end) {
            const TSectionCoefs c{B0, B1, B2, A1, A2};
            for (int i = first; i < end; ++i)
                Buffer[i] = sectionStep(c, s, Buffer[i]);
        });
    EndBlock(s.x1, s.x2, s.y1, s.y2);
    Held = to;
}

void TDSP3BandEQ::Clear() {
    TDSPControl::Clear();
    X0 = X1 = X2 = Y1 = Y2 = 0.0;
    Ran = false;
}

void TDSP3BandEQ::SetRateInfo(TDSPRateInfo* Info) {
    TDSPControl::SetRateInfo(Info);
    Ran = false;
}

// ---------------------------------------------------------------------------------------------

TDSPXEq::TDSPXEq() {
    for (TDSP3BandEQ* eq : {&EqL, &EqR}) {
        eq->SetUseBuffers(true);
        eq->RateInfo = RateInfo;
    }
}

void TDSPXEq::SetRateInfo(TDSPRateInfo* Info) {
    TDSPStereoEffect::SetRateInfo(Info);
    EqL.SetRateInfo(RateInfo);
    EqR.SetRateInfo(RateInfo);
}

void TDSPXEq::ResetSignal() {
    EqL.Clear();
    EqR.Clear();
}

void TDSPXEq::ProcessStereo(double* Left, double* Right) noexcept {
    double* wL = EqL.OutBuffer;
    double* wR = EqR.OutBuffer;
    if (!wL || !wR)
        return; // no rate set yet: nothing to work in
    const int n = RateInfo->MsLength;
    ScaleInput(Left, Right, wL, wR);
    TDSP3BandEQ::ProcessPair(EqL, EqR, wL, wR);
    const TBlockGains gains = BlockGains();
    if (gains.DryNegligible) {
        for (int i = 0; i < n; ++i) {
            Left[i] = wL[i] * gains.WetL(i);
            Right[i] = wR[i] * gains.WetR(i);
        }
        return;
    }
    MixOutput(Left, Right, wL, wR, gains);
}

} // namespace brindle
