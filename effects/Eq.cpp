#include "effects/Eq.h"

#include "effects/EffectMath.h"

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

double TDSP3BandEQ::Step(double x) {
    double y = B0 * x + B1 * X1 + B2 * X2 - A1 * Y1 - A2 * Y2;
    if (isTiny(y))
        y = 0.0;
    X0 = x;
    X2 = X1;
    X1 = x;
    Y2 = Y1;
    Y1 = y;
    return y;
}

void TDSP3BandEQ::Process() {
    Out = Step(In);
}

void TDSP3BandEQ::ProcessBlock(double* Buffer) {
    const int n = RateInfo->MsLength;
    for (int i = 0; i < n; ++i)
        Buffer[i] = Step(Buffer[i]);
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

void TDSPXEq::ProcessStereo(double* Left, double* Right) {
    double* wL = EqL.OutBuffer;
    double* wR = EqR.OutBuffer;
    if (!wL || !wR)
        return; // no rate set yet: nothing to work in
    const int n = RateInfo->MsLength;
    for (int i = 0; i < n; ++i) {
        wL[i] = (Left[i] + DenormalNoise[i]) * InputVolume;
        wR[i] = (Right[i] + DenormalNoise[i]) * InputVolume;
    }
    EqL.ProcessBlock(wL);
    EqR.ProcessBlock(wR);
    if (DryNegligible) {
        for (int i = 0; i < n; ++i) {
            Left[i] = wL[i] * WetLeft;
            Right[i] = wR[i] * WetRight;
        }
        return;
    }
    MixOutput(Left, Right, wL, wR);
}

} // namespace brindle
