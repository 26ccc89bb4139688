#include "dsp/ButterworthFilters.h"

#include "dsp/VectorMath.h"

#include <algorithm>

namespace brindle {

// ---- Resonant low / high pass ----------------------------------------------------------------

TButterworthFilter1::TButterworthFilter1(std::int16_t mode) {
    Mode = mode;
    CutoffMin = 40.0;
    ResonanceMin = 0.001;
    ResonanceMax = 1.3;
    Refresh();
}

double TButterworthFilter1::Damping() {
    MapResonance();
    return 1.3 - ResonanceInt; // 1.299 at resonance 0, 0.0013 at 0.999
}

double TButterworthFilter1::TangentArgument() {
    const double halfRate = RateInfo->HalfRate;
    double f = Hz(Cutoff * CutoffScale + CutoffOffset);
    if (Mode == 0)
        f = halfRate - f;
    // Never closer than five milliseconds' worth of hertz to Nyquist, never below 40 Hz.
    f = std::fmax(40.0, std::fmin(f, halfRate - 5.0 * RateInfo->MsLength));
    CutoffInt = f;
    return f * PiOverSr;
}

TButterworthFilter1::TCoefs TButterworthFilter1::CoefsOf(double r, double c) const {
    const double a1 = 1.0 / (1.0 + r * c + c * c);
    if (Mode == 0)
        return {a1, 2.0 * a1, a1, 2.0 * (1.0 - c * c) * a1, (1.0 - r * c + c * c) * a1};
    return {a1, -2.0 * a1, a1, 2.0 * (c * c - 1.0) * a1, (1.0 - r * c + c * c) * a1};
}

void TButterworthFilter1::UpdateCoefficients() {
    const double r = Damping();
    Coefs = CoefsOf(r, vecmath::Tangent(TangentArgument()));
}

void TButterworthFilter1::Glide(double* Buffer, const TGlideStep* Steps, int Count) noexcept {
    constexpr int kBatch = kGlideBatch;
    double damping[kBatch], tangent[kBatch];
    bool changed[kBatch];
    for (int first = 0; first < Count; first += kBatch) {
        const int n = std::min(kBatch, Count - first);
        const TGlideStep* steps = Steps + first;
        // The settings stored step by step as SetShape stores them; a step that changes nothing
        // keeps the coefficients before it.
        for (int k = 0; k < n; ++k) {
            changed[k] = StoreShape(steps[k].Cutoff, steps[k].Resonance, steps[k].Bandwidth);
            damping[k] = changed[k] ? Damping() : 0.0;
            tangent[k] = changed[k] ? TangentArgument() : 0.0;
        }
        vecmath::Tangents(tangent, n);
        for (int k = 0; k < n; ++k) {
            if (changed[k])
                Coefs = CoefsOf(damping[k], tangent[k]);
            ProcessRange(Buffer, steps[k].From, steps[k].To);
        }
    }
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
    return vecmath::Tangent(std::fmin(argument, kMaxTangentArgument));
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
    const double c = 1.0 / vecmath::Tangent(bw * PiOverSr);
    const double d = 2.0 * std::cos(w);
    const double a0 = 1.0 / (1.0 + c);
    return {a0, 0.0, -a0, -c * d * a0, (c - 1.0) * a0};
}

TBiquadKernel::TCoefs TButterworthFilter2BR::Design(double, double w) const {
    const double bw = RateInfo->HalfRate * Bandwidth;
    const double c = vecmath::Tangent(bw * PiOverSr);
    const double d = 2.0 * std::cos(w);
    const double a0 = 1.0 / (1.0 + c);
    return {a0, -d * a0, a0, -d * a0, (1.0 - c) * a0};
}

} // namespace brindle
