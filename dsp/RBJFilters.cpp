/*
 * Turns cutoff, resonance and bandwidth into normalized cookbook biquad coefficients.
 * UpdateCoefficients clamps the frequency against the current sample rate, maps resonance and
 * band, and passes sin w0, cos w0 and w0 to the member's Design. NormalizeRBJ then divides
 * Design's six raw coefficients by a0. The shelves share their gain and slope terms through
 * ShelfTerms.
 */
#include "dsp/RBJFilters.h"

namespace brindle {

TBiquadKernel::TCoefs NormalizeRBJ(const TRBJRawCoefs& raw) {
    // A zero or non-finite a0 answers default coefficients rather than dividing by it.
    if (raw.a0 == 0.0 || !std::isfinite(raw.a0))
        return {};
    return {raw.b0 / raw.a0, raw.b1 / raw.a0, raw.b2 / raw.a0, raw.a1 / raw.a0, raw.a2 / raw.a0};
}

TRBJFilter::TRBJFilter() {
    CutoffMin = 0.001;
    ResonanceMin = 0.001;
    ResonanceMax = 0.999;
    BandMin = 0.001;
    BandMax = 0.999;
}

void TRBJFilter::UpdateCoefficients() {
    const double rate = RateInfo->SampleRate;
    // The upper bound follows the sample rate. At 44100 Hz it is 10804.5 Hz: Cutoff 22050 (scale
    // 1, offset 0) maps to exactly this, and Cutoff 11025 maps to 5402.25 Hz.
    CutoffMax = 0.245 * rate;
    const double f =
        std::fmax(CutoffMin, std::fmin((Cutoff * CutoffScale + CutoffOffset) / 22050.0 * CutoffMax,
                                       CutoffMax));
    CutoffInt = f;
    // Both are mapped before Design, which reads ResonanceInt and BandInt.
    MapResonance();
    MapBand();
    const double w0 = kFilterTwoPi * f / rate;
    Coefs = NormalizeRBJ(Design(std::sin(w0), std::cos(w0), w0));
}

double TRBJFilter::BandAlpha(double sn, double w0, double scale) const {
    // A zero sine would divide the sinh argument by zero, so alpha 0 is answered instead.
    if (sn == 0.0)
        return 0.0;
    return sn * std::sinh(kFilterLn2 / 2.0 * BandInt * scale * w0 / sn);
}

TRBJRawCoefs TRBJFilterLP::Design(double sn, double cs, double) const {
    // This is alpha = sn / (2Q) with Q = 32 ResonanceInt: ResonanceInt 0.5 gives Q = 16.
    const double alpha = sn / (64.0 * ResonanceInt);
    return {(1 - cs) / 2, 1 - cs, (1 - cs) / 2, 1 + alpha, -2 * cs, 1 - alpha};
}

TRBJRawCoefs TRBJFilterHP::Design(double sn, double cs, double) const {
    const double alpha = sn / (64.0 * ResonanceInt);
    return {(1 + cs) / 2, -(1 + cs), (1 + cs) / 2, 1 + alpha, -2 * cs, 1 - alpha};
}

TRBJRawCoefs TRBJFilterBPFS::Design(double sn, double cs, double w0) const {
    // The cookbook bandwidth in octaves here is BandInt * BwScale.
    const double alpha = BandAlpha(sn, w0, BwScale);
    return {ResonanceInt * alpha, 0, -ResonanceInt * alpha, 1 + alpha, -2 * cs, 1 - alpha};
}

TRBJRawCoefs TRBJFilterBPFP::Design(double sn, double cs, double w0) const {
    const double alpha = BandAlpha(sn, w0, BwScale);
    return {alpha, 0, -alpha, 1 + alpha, -2 * cs, 1 - alpha};
}

TRBJFilterNotch::TRBJFilterNotch() {
    // A tenfold bandwidth factor: BandInt 0.1 spans one octave.
    BwScale = 10.0;
    Refresh();
}

TRBJRawCoefs TRBJFilterNotch::Design(double sn, double cs, double w0) const {
    const double alpha = BandAlpha(sn, w0, BwScale);
    return {1, -2 * cs, 1, 1 + alpha, -2 * cs, 1 - alpha};
}

TRBJFilterAPF::TRBJFilterAPF() {
    BwScale = 10.0;
    Refresh();
}

TRBJRawCoefs TRBJFilterAPF::Design(double sn, double cs, double w0) const {
    const double alpha = BandAlpha(sn, w0, BwScale);
    // The numerator is the denominator reversed, so the magnitude stays 1 at every frequency and
    // only the phase turns.
    return {1 - alpha, -2 * cs, 1 + alpha, 1 + alpha, -2 * cs, 1 - alpha};
}

TRBJRawCoefs TRBJFilterPeakIngEQ::Design(double sn, double cs, double w0) const {
    // ResonanceInt 0.5 gives A of about 9.63. As in the cookbook, the gain at the centre frequency
    // is A squared.
    const double A = std::pow(10.0, 1.9675 * ResonanceInt);
    const double alpha = BandAlpha(sn, w0, 1.0);
    return {1 + alpha * A, -2 * cs, 1 - alpha * A, 1 + alpha / A, -2 * cs, 1 - alpha / A};
}

void TRBJFilterShelf::ShelfTerms(double sn, double& A, double& beta) const {
    // ResonanceInt 0.5 gives 8 dB, so A = 10^0.2, about 1.585. The 0.001 dB floor keeps A above 1.
    const double gainDb = std::fmax(16.0 * ResonanceInt, 0.001);
    A = std::pow(10.0, gainDb / 40.0);
    // The slope comes from the raw Bandwidth, not the mapped BandInt. S = 1 reduces beta to
    // sqrt(2A) * sn.
    const double S = Bandwidth;
    beta = std::sqrt((A * A + 1) / S - (A - 1) * (A - 1)) * sn;
}

TRBJRawCoefs TRBJFilterLowShelf::Design(double sn, double cs, double) const {
    double A, beta;
    ShelfTerms(sn, A, beta);
    return {A * ((A + 1) - (A - 1) * cs + beta), 2 * A * ((A - 1) - (A + 1) * cs),
            A * ((A + 1) - (A - 1) * cs - beta), (A + 1) + (A - 1) * cs + beta,
            -2 * ((A - 1) + (A + 1) * cs),       (A + 1) + (A - 1) * cs - beta};
}

TRBJRawCoefs TRBJFilterHighShelf::Design(double sn, double cs, double) const {
    double A, beta;
    ShelfTerms(sn, A, beta);
    return {A * ((A + 1) + (A - 1) * cs + beta), -2 * A * ((A - 1) + (A + 1) * cs),
            A * ((A + 1) + (A - 1) * cs - beta), (A + 1) - (A - 1) * cs + beta,
            2 * ((A - 1) - (A + 1) * cs),        (A + 1) - (A - 1) * cs - beta};
}

TLowLP2::TLowLP2() {
    // Cutoff 0 maps to 340 / 22050 of CutoffMax, about 167 Hz at 44100. Cutoff 22050 maps to
    // 1718.125 / 22050 of it, about 842 Hz.
    CutoffScale = 0.0625;
    CutoffOffset = 340.0;
    Refresh();
}

} // namespace brindle
