/*
 * Computes each filter member's biquad coefficients. Each UpdateCoefficients maps the resonance
 * where it uses it, then picks a frequency: either a clamped peak or a formant swept by Cutoff. It
 * records that frequency in CutoffInt and fills Coefs, mostly through BilinearPeak. RateChanged
 * refreshes the rate-scaled values that Formant reads.
 */
#include "dsp/BiquadFilters.h"

namespace brindle {

TBiquadKernel::TCoefs BilinearPeak(double gain, double rate, double peak, double Q, double freq) {
    // Example: freq at a quarter of the rate gives g = 1, so b1 and a1 are both 0 and t = Q / (2Q
    // + 1).
    const double g = std::tan(kFilterPi * freq / rate);
    const double g2 = g * g;
    const double t = 1.0 / (1.0 + g / Q + g2);
    const double u = g * peak / Q;
    return {gain * t * (1.0 + u + g2), gain * t * 2.0 * (g2 - 1.0), gain * t * (1.0 - u + g2),
            t * 2.0 * (g2 - 1.0), t * (1.0 - g / Q + g2)};
}

TBiquadFilter1Base::TBiquadFilter1Base() {
    CutoffMin = 0.01;
    CutoffMax = 256.0;
    ResonanceMin = 0.01;
    ResonanceMax = 265.0;
}

void TBiquadFilter1Base::RateChanged() {
    // Both follow the sample rate, so they are recomputed here rather than fixed in the
    // constructor.
    FreqLimit = 0.4 * RateInfo->SampleRate;
    FormantScale = 0.2 * RateInfo->SampleRate;
}

double TBiquadFilter1Base::PeakFrequency() const {
    // Cutoffs above 16384 count as 16384; the result then stays between 33 Hz and half the rate.
    return std::fmax(33.0, std::fmin(Hz(std::fmin(Cutoff, 16384.0)), RateInfo->HalfRate));
}

void TBiquadFilter14PoleEQ1::UpdateCoefficients() {
    // MapResonance runs first so ResonanceInt is current; ResonanceInt 120 then gives gain 0.2,
    // peak 10 and Q 11.
    MapResonance();
    const double f = PeakFrequency();
    const double res = ResonanceInt;
    CutoffInt = f;
    Coefs = BilinearPeak(0.4 / ((240.0 - res) / 120.0 + 1.0), RateInfo->SampleRate,
                         res / 30.0 + 6.0, 1.0 + res / 12.0, f);
}

void TBiquadFilter14PoleEQ2::UpdateCoefficients() {
    const double f = PeakFrequency();
    CutoffInt = f;
    Coefs = BilinearPeak(0.5, RateInfo->SampleRate, 9.0, 8.0, f);
}

void TBiquadFilter14PoleLP::UpdateCoefficients() {
    MapResonance();
    // Unlike PeakFrequency, there is no upper clamp at half the rate here.
    const double f = std::fmax(33.0, Hz(std::fmin(Cutoff, 16384.0)));
    CutoffInt = f;
    // 0.004166666666667 is 1/240; at ResonanceInt 0, m = sqrt(1.01) ≈ 1.005 and s ≈ 0.0995.
    const double m = std::sqrt(ResonanceInt * 14.0 * 0.004166666666667 + 1.01);
    const double s = std::sqrt(m * m - 1.0) / m;
    const double k = 1.0 / std::tan(f * PiOverSr);
    const double l = 2.0 * s * (1.0 - s) * k;
    const double q = s * k * k;
    const double a = 1.0 / (1.0 + l + q);
    Coefs = {a, 2.0 * a, a, a * (2.0 - 2.0 * q), a * (q + 1.0 - l)};
}

double TBiquadFilter1Vocal::Formant(double top) const {
    // At 44100 Hz, FormantScale is 8820, so Cutoff 300 gives d = 120 and F = 400 Hz; d = 240
    // reaches top, and a larger d goes past it unclamped.
    const double d = std::fmin(Cutoff, 16384.0) / 22050.0 * FormantScale;
    if (d < 120.0)
        return 270.0 + (400.0 - 270.0) * d / 120.0;
    return 400.0 + (top - 400.0) * (d - 120.0) / 120.0;
}

TBiquadFilter1Vocal1::TBiquadFilter1Vocal1() {
    CutoffMax = 6000.0;
    ResonanceMax = 6000.0;
    Refresh();
}

void TBiquadFilter1Vocal1::UpdateCoefficients() {
    MapResonance();
    const double f = Formant(800.0);
    CutoffInt = f;
    Coefs = BilinearPeak(0.3, RateInfo->SampleRate, ResonanceInt / 24.0 + 6.0,
                         ResonanceInt / 48.0 + 2.0, f);
}

TBiquadFilter1Vocal2::TBiquadFilter1Vocal2() {
    CutoffMax = 8192.0;
    ResonanceMax = 5000.0;
    Refresh();
}

void TBiquadFilter1Vocal2::UpdateCoefficients() {
    MapResonance();
    const double f = Formant(650.0);
    CutoffInt = f;
    Coefs = BilinearPeak(0.3, RateInfo->SampleRate, ResonanceInt / 16.0 + 6.0,
                         ResonanceInt / 56.0 + 2.0, f);
}

} // namespace brindle
