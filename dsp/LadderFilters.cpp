/*
 * Works out the coefficients of the ladder and two-pole members. Each constructor sets its mapping
 * ranges or cutoff scaling and then calls Refresh, since the base constructor ran only the base
 * mapping. Each UpdateCoefficients maps Cutoff onto its own frequency scale, keeps that value in
 * CutoffInt and fills Coefs, which the kernel's Step reads on every sample.
 */
#include "dsp/LadderFilters.h"

namespace brindle {

namespace {

double clampRange(double v, double low, double high) {
    return std::fmax(low, std::fmin(v, high));
}

} // namespace

T24DBResonantLPFilter1::T24DBResonantLPFilter1() {
    CutoffMin = 0.1;
    CutoffMax = 1.0;
    ResonanceMin = 0.001;
    ResonanceMax = 3.999;
    Refresh();
}

void T24DBResonantLPFilter1::UpdateCoefficients() {
    const double v = Cutoff / 22050.0 * SrTimes024;
    // At 44100 Hz, Cutoff 8000 gives v = 3840 and fc ≈ 0.4265, and Cutoff 22050 gives fc = 1.
    const double fc = 0.1 + 0.9 * (v - 0.001) / (SrTimes024 - 0.001);
    CutoffInt = fc;
    MapResonance();
    const double f = 1.16 * fc;
    const double f2 = f * f;
    Coefs = {(1.0 - 0.15 * f2) * ResonanceInt, 0.35013 * f2 * f2, 1.0 - f};
}

T24DBResonantFilter3::T24DBResonantFilter3() {
    ResonanceMin = 0.001;
    ResonanceMax = 1.0;
    Refresh();
}

void T24DBResonantFilter3::UpdateCoefficients() {
    const double top = 0.12 * RateInfo->SampleRate;
    // At 44100 Hz top is 5292, so full cutoff gives f = 5292 * 2 / 44100 = 0.24.
    const double fcut = clampRange(Cutoff / 22050.0 * top, 0.001, top);
    CutoffInt = fcut;
    MapResonance();
    const double f = fcut * TwoOverSr;
    const double k = 3.6 * f - 1.6 * f * f - 1.0;
    const double p = (k + 1.0) * 0.5;
    const double s = f > 0.0 ? std::pow(f, (1.0 - p) * 1.386249) : 0.0;
    Coefs = {ResonanceInt * s, p, k};
}

TClippedLadderCoefs ClippedLadderDesign(double cutoff, double resonanceInt) {
    const double fc = cutoff / 22050.0;
    const double q = 1.0 - fc;
    const double p = fc + 0.8 * fc * q;
    // Example with fc = 0.5: q = 0.5, p = 0.7, f = 0.4 and r = 1.475 ResonanceInt.
    return {p, 2.0 * p - 1.0, resonanceInt * (1.0 + 0.5 * q * (1.0 - q + 5.6 * q * q))};
}

TXResonantFilter1::TXResonantFilter1() {
    CutoffMin = 0.001;
    CutoffMax = 0.999;
    ResonanceMin = 0.001;
    ResonanceMax = 0.999;
    Refresh();
}

void TXResonantFilter1::UpdateCoefficients() {
    const double v = std::fmin(Cutoff, 16384.0) / 22050.0 * SrTimes024;
    // Cutoff is capped at 16384, so at 44100 Hz f peaks near 0.7425 and 1 - f never reaches zero.
    const double f = 0.001 + 0.998 * (v - 0.001) / (SrTimes024 - 0.001);
    CutoffInt = f;
    MapResonance();
    Coefs = {f, ResonanceInt + ResonanceInt / (1.0 - f)};
}

void TMoogFilter::RateChanged() {
    MaxFreq = RateInfo->SampleRate / 4.0;
    Scale = 6.28319 / (2.0 * RateInfo->SampleRate);
}

void TMoogFilter::UpdateCoefficients() {
    // At 44100 Hz, Cutoff 8000 gives 0.488 * 11025 ≈ 5383 Hz.
    const double fHz = clampRange(C16() * MaxFreq, 10.0, MaxFreq);
    CutoffInt = fHz;
    const double fc = fHz * Scale;
    // Resonance enters raw, because this member never calls MapResonance.
    Coefs = {fc / 1.3, fc - 1.0, 4.2 * Resonance};
}

double Tanh303(double z) {
    if (z == 0.0)
        return 0.0;
    constexpr double kLnE = 0.999999327347282; // ln 2.71828: e^(2z) with e taken as 2.71828
    const double e2z = std::exp(2.0 * clampRange(z, -20.0, 20.0) * kLnE);
    return (e2z - 1.0) / (e2z + 1.0);
}

void T303Filter::RateChanged() {
    MaxFreq = 0.2 * RateInfo->SampleRate;
}

void T303Filter::UpdateCoefficients() {
    const double res = 1.15 * Resonance;
    const double f =
        clampRange((std::fmin(Cutoff, 16384.0) * CutoffScale + CutoffOffset) / 16384.0 * MaxFreq,
                   1.0, MaxFreq);
    CutoffInt = f;
    // fc is f over the Nyquist frequency: full cutoff at 44100 Hz gives 8820 / 22050 = 0.4.
    const double fc = f / (0.5 * RateInfo->SampleRate);
    const double k = fc * (fc * (-2.7528 * fc + 3.0429) + 1.718) - 0.9984;
    const double r = (10.963 - 14.934 + 8.4974 - 2.7079 * (k + 1.0)) * res;
    Coefs = {r, (k + 1.0) * 0.5, k, Bandwidth};
}

TLowLP3::TLowLP3() {
    // These are set before Refresh because the T303Filter constructor's Refresh used scale 1 and
    // offset 0; at 44100 Hz the range becomes about 484 to 1744 Hz.
    CutoffScale = 1.0 / 7.0;
    CutoffOffset = 900.0;
    Refresh();
}

} // namespace brindle
