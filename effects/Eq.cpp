#include "effects/Eq.h"

#include "effects/EffectMath.h"

#include "dsp/Filter.h"
#include "dsp/SettingGlide.h"

#include <algorithm>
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
    if (Ran && !(Settings() == Held)) {
        GlideBlock(Buffer, n);
        return;
    }
    Held = Settings();
    Ran = true;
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
    GlideInSteps(
        n,
        [&](double t, bool last) {
            const auto along = [t](double a, double b) { return a + (b - a) * t; };
            Apply(last ? to
                       : TSettings{GlideFrequency(from.Frequency, to.Frequency, t),
                                   along(from.LowGain, to.LowGain),
                                   along(from.MidGain, to.MidGain),
                                   along(from.HighGain, to.HighGain), along(from.Power, to.Power)});
        },
        [&](int first, int end) {
            const TSectionCoefs c{B0, B1, B2, A1, A2};
            for (int i = first; i < end; ++i)
                Buffer[i] = sectionStep(c, s, Buffer[i]);
        });
    GuardState(s, kFilterStateLimit);
    X0 = s.x1;
    X1 = s.x1, X2 = s.x2, Y1 = s.y1, Y2 = s.y2;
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
    for (int i = 0; i < n; ++i) {
        wL[i] = (Left[i] + DenormalNoise[i]) * InputVolume;
        wR[i] = (Right[i] + DenormalNoise[i]) * InputVolume;
    }
    EqL.ProcessBlock(wL);
    EqR.ProcessBlock(wR);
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
