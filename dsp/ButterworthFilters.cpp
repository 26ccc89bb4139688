#include "dsp/ButterworthFilters.h"

namespace brindle {

// ---- Resonant low / high pass ----------------------------------------------------------------

TButterworthFilter1::TButterworthFilter1(std::int16_t mode) {
    Mode = mode;
    CutoffMin = 40.0;
    ResonanceMin = 0.001;
    ResonanceMax = 1.3;
    Refresh();
}

void TButterworthFilter1::UpdateCoefficients() {
    MapResonance();
    const double r = 1.3 - ResonanceInt; // damping: 1.299 at resonance 0, 0.0013 at 0.999
    const double halfRate = RateInfo->HalfRate;
    double f = Hz(Cutoff * CutoffScale + CutoffOffset);
    if (Mode == 0)
        f = halfRate - f;
    // Never closer than five milliseconds' worth of hertz to Nyquist, never below 40 Hz.
    f = std::fmax(40.0, std::fmin(f, halfRate - 5.0 * RateInfo->MsLength));
    CutoffInt = f;

    const double c = std::tan(f * PiOverSr);
    const double a1 = 1.0 / (1.0 + r * c + c * c);
    if (Mode == 0)
        Coefs = {a1, 2.0 * a1, a1, 2.0 * (1.0 - c * c) * a1, (1.0 - r * c + c * c) * a1};
    else
        Coefs = {a1, -2.0 * a1, a1, 2.0 * (c * c - 1.0) * a1, (1.0 - r * c + c * c) * a1};
}

TLowLP1::TLowLP1() {
    CutoffScale = 0.0625;
    CutoffOffset = 0.0;
    Refresh();
}

TLowLP4::TLowLP4() {
    CutoffScale = 0.03125;
    CutoffOffset = 300.0;
    Refresh();
}

// ---- Fixed-Q sections ---------------------------------------------------------------------------

namespace {

// The single-precision pi makes f * PiOverSr land just past pi/2 at f = Nyquist, where the tangent
// flips sign and the section's poles leave the unit circle. Arguments stop just short of pi/2
// (0.99997 of Nyquist); nothing below that moves.
constexpr double kMaxTangentArgument = 1.5707;

double tangentBelowNyquist(double argument) {
    return std::tan(std::fmin(argument, kMaxTangentArgument));
}

} // namespace

TButterworthFilter2::TButterworthFilter2() {
    CutoffMin = 0.001;
    CutoffMax = 22050.0;
    BandMin = 0.001;
    BandMax = 22050.0;
}

void TButterworthFilter2::UpdateCoefficients() {
    const double f = Hz(Cutoff);
    CutoffInt = f;
    Coefs = Design(f, kFilterTwoPi * f / RateInfo->SampleRate);
}

TBiquadKernel::TCoefs TButterworthFilter2LP::Design(double f, double) const {
    const double c = 1.0 / tangentBelowNyquist(f * PiOverSr);
    const double a0 = 1.0 / (1.0 + kFilterSqrt2 * c + c * c);
    return {a0, 2.0 * a0, a0, 2.0 * (1.0 - c * c) * a0, (1.0 - kFilterSqrt2 * c + c * c) * a0};
}

TBiquadKernel::TCoefs TButterworthFilter2HP::Design(double f, double) const {
    const double c = tangentBelowNyquist(f * PiOverSr);
    const double a0 = 1.0 / (1.0 + kFilterSqrt2 * c + c * c);
    return {a0, -2.0 * a0, a0, 2.0 * (c * c - 1.0) * a0, (1.0 - kFilterSqrt2 * c + c * c) * a0};
}

TBiquadKernel::TCoefs TButterworthFilter2BP::Design(double, double w) const {
    const double bw = RateInfo->HalfRate * Bandwidth;
    const double c = 1.0 / std::tan(bw * PiOverSr);
    const double d = 2.0 * std::cos(w);
    const double a0 = 1.0 / (1.0 + c);
    return {a0, 0.0, -a0, -c * d * a0, (c - 1.0) * a0};
}

TBiquadKernel::TCoefs TButterworthFilter2BR::Design(double, double w) const {
    const double bw = RateInfo->HalfRate * Bandwidth;
    const double c = std::tan(bw * PiOverSr);
    const double d = 2.0 * std::cos(w);
    const double a0 = 1.0 / (1.0 + c);
    return {a0, -d * a0, a0, -d * a0, (1.0 - c) * a0};
}

} // namespace brindle
