/*
 * Coefficient updates for the pink-noise filter and the simple one- and two-pole sections.
 * RateChanged sets Omega and MaxFreq from the sample rate. Each UpdateCoefficients then uses the
 * values RateChanged last set, limiting its frequency to 10 Hz .. MaxFreq through LimitFrequency.
 */
#include "dsp/SimpleFilters.h"

namespace brindle {

TPinkNoiseFilter::TPinkNoiseFilter() {
    CutoffMin = 0.01;
    CutoffMax = 4.0;
    Refresh();
}

void TPinkNoiseFilter::UpdateCoefficients() {
    Coefs = {Cutoff / 22050.0 * 4.0};
}

void TSimpleFilter::RateChanged() {
    Omega = 6.28319 * RateInfo->SamplePeriod;
    MaxFreq = RateInfo->SampleRate * 0.125;
}

double TSimpleFilter::LimitFrequency(double v) const {
    return std::fmax(10.0, std::fmin(v, MaxFreq));
}

void TSimpleLP::UpdateCoefficients() {
    CutoffInt = LimitFrequency(C16() * MaxFreq);
    Coefs = {CutoffInt * Omega};
}

void TSimpleHP::UpdateCoefficients() {
    CutoffInt = LimitFrequency(C16() * MaxFreq);
    Coefs = {CutoffInt * Omega};
}

void TSimpleLP2Pole::UpdateCoefficients() {
    CutoffInt = LimitFrequency(Cutoff);
    Coefs = {CutoffInt * Omega, 2.0 * (1.0 - Resonance)};
}

void TSimple1F2Pole::UpdateCoefficients() {
    const double b = C16();
    // C16 of 0 gives 10 Hz and C16 of 1 gives 210 Hz, before the MaxFreq limit.
    CutoffInt = LimitFrequency((20.0 * b + 1.0) * 10.0);
    Coefs = {(5.0 * b + 1.0) * Omega, CutoffInt * Omega, 0.4 * Resonance};
}

} // namespace brindle
