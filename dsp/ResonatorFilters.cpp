/*
 * Computes notch, resonator, band-pass and phaser coefficients from Hz(Cutoff) and the current
 * sample rate, and keeps that frequency in CutoffInt. The phaser also chooses its output limit
 * from its pole radius.
 */
#include "dsp/ResonatorFilters.h"

namespace brindle {

TIIRNotchFilter1::TIIRNotchFilter1() {
    ResonanceMin = 0.001;
    ResonanceMax = 0.999;
    Refresh();
}

void TIIRNotchFilter1::UpdateCoefficients() {
    const double f = Hz(Cutoff);
    CutoffInt = f;
    MapResonance();
    const double r = ResonanceInt;
    const double c = std::cos(kFilterTwoPi * f / RateInfo->SampleRate);
    // r = 0.9 with c = 0 gives g = 0.9 + 0.01 / 2 = 0.905.
    const double g = r + (1.0 - r) * (1.0 - r) / (2.0 * (std::fabs(c) + 1.0));
    Coefs = {g, -2.0 * c * g, -2.0 * c * r, r * r};
}

TResonatorFilter2::TResonatorFilter2() {
    BandMin = 1.0;
    BandMax = 22050.0;
    Refresh();
}

void TResonatorFilter2::UpdateCoefficients() {
    const double rate = RateInfo->SampleRate;
    const double f = Hz(Cutoff);
    CutoffInt = f;
    MapBand();
    // The pole radius shrinks as the band widens: BandInt 100 Hz at 44100 gives about 0.9859.
    const double b2 = std::exp(-kFilterTwoPi * BandInt / rate);
    const double b1 = -4.0 * b2 / (b2 + 1.0) * std::cos(kFilterTwoPi * f / rate);
    const double a0 = std::sqrt(1.0 - b1 * b1 / (4.0 * b2)) * (1.0 - b2);
    Coefs = {a0, 0.0, 0.0, b1, b2};
}

TCFilterXBP::TCFilterXBP() {
    ResonanceMin = 1.0;
    ResonanceMax = 255.0;
    Refresh();
}

void TCFilterXBP::UpdateCoefficients() {
    const double f = Hz(Cutoff);
    CutoffInt = f;
    MapResonance();
    // With ResonanceInt within 1 .. 255, the radius r stays between 1/256 and 255/256.
    const double r = ResonanceInt / 256.0;
    const double c = std::cos(kFilterTwoPi * f / RateInfo->SampleRate);
    const double a0 = (1.0 - r) * std::sqrt(r * (r - 4.0 * c * c + 2.0) + 1.0);
    const double b1 = 2.0 * r * c;
    const double b2 = -r * r;
    Coefs = {a0, 0.0, 0.0, -b1, -b2};
}

void TCFilterXPhaser::UpdateCoefficients() {
    const double f = Hz(Cutoff);
    CutoffInt = f;
    // The raw Resonance is used unmapped. r reaches 1 at Resonance 0.4, and from there
    // kScreamLimit replaces kStableLimit.
    const double r = 1.5 * Resonance + 0.4;
    const double w = kFilterTwoPi * f / RateInfo->SampleRate;
    const double c0 = r * r;
    const double c1 = -2.0 * r * std::cos(w);
    const double d1 = 2.0 * r * std::cos(w);
    const double d2 = -r * r;
    Coefs.Section = {c0, c1, 1.0, -d1, -d2};
    Coefs.Limit = r >= 1.0 ? kScreamLimit : kStableLimit;
}

} // namespace brindle
