#include "effects/Eq.h"

#include "effects/EffectMath.h"

#include "dsp/Filter.h"
#include "dsp/VectorTypes.h"

#include <bit>
#include <cmath>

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
    double y = c.B0 * x + c.B1 * s.x1 + c.B2 * s.x2 - c.A1 * s.y1 - c.A2 * s.y2;
    if (isTiny(y))
        y = 0.0;
    s.x2 = s.x1;
    s.x1 = x;
    s.y2 = s.y1;
    s.y1 = y;
    return y;
}

// Both channels' sections side by side, lane 0 left, lane 1 right: each lane performs exactly
// sectionStep's operations in its order, so the results are its results to the last bit.
void runSectionPair(TDSP3BandEQ& L, TDSP3BandEQ& R, double* bufferL, double* bufferR, int n) {
    const TDoublePair b0{L.B0, R.B0}, b1{L.B1, R.B1}, b2{L.B2, R.B2}, a1{L.A1, R.A1},
        a2{L.A2, R.A2};
    TDoublePair x1{L.X1, R.X1}, x2{L.X2, R.X2}, y1{L.Y1, R.Y1}, y2{L.Y2, R.Y2};
    const TInt64Pair exponentTop = {0x7F80000000000000ll, 0x7F80000000000000ll};
    for (int i = 0; i < n; ++i) {
        const TDoublePair x{bufferL[i], bufferR[i]};
        TDoublePair y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        const TInt64Pair bits = reinterpret_cast<TInt64Pair>(y);
        y = reinterpret_cast<TDoublePair>(bits & ~((bits & exponentTop) == 0)); // isTiny: 0
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        bufferL[i] = y[0];
        bufferR[i] = y[1];
    }
    TDSP3BandEQ* sections[2] = {&L, &R};
    for (int c = 0; c < 2; ++c) {
        TSectionState s{x1[c], x2[c], y1[c], y2[c]};
        // As ProcessBlock: held to the filters' bound, cleared when not finite.
        GuardState(s, kFilterStateLimit);
        TDSP3BandEQ& eq = *sections[c];
        eq.X0 = s.x1;
        eq.X1 = s.x1, eq.X2 = s.x2, eq.Y1 = s.y1, eq.Y2 = s.y2;
    }
}

} // namespace

void TDSP3BandEQ::Process() {
    TSectionState s{X1, X2, Y1, Y2};
    Out = sectionStep({B0, B1, B2, A1, A2}, s, In);
    X0 = In;
    X1 = s.x1, X2 = s.x2, Y1 = s.y1, Y2 = s.y2;
}

// The same step as Process, with coefficients and state kept in locals across the block.
void TDSP3BandEQ::ProcessBlock(double* Buffer) noexcept {
    const int n = RateInfo->MsLength;
    if (n <= 0)
        return;
    const TSectionCoefs c{B0, B1, B2, A1, A2};
    TSectionState s{X1, X2, Y1, Y2};
    for (int i = 0; i < n; ++i)
        Buffer[i] = sectionStep(c, s, Buffer[i]);
    // Frequency, width and gains jump when they are modulated: the state is held to the filters'
    // bound (dsp/Filter.h), and cleared when it is not finite.
    GuardState(s, kFilterStateLimit);
    X0 = s.x1;
    X1 = s.x1, X2 = s.x2, Y1 = s.y1, Y2 = s.y2;
}

void TDSP3BandEQ::Clear() {
    TDSPControl::Clear();
    X0 = X1 = X2 = Y1 = Y2 = 0.0;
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
    for (int i = 0; i < n; ++i) {
        wL[i] = (Left[i] + DenormalNoise[i]) * InputVolume;
        wR[i] = (Right[i] + DenormalNoise[i]) * InputVolume;
    }
    runSectionPair(EqL, EqR, wL, wR, n);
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
