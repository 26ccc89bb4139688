#pragma once
// Audio-EQ-cookbook biquads: low and high pass, two band passes, notch, all pass, peaking EQ and
// the two shelves, plus a low-range low pass variant.
//
// Frequency f = (Cutoff * CutoffScale + CutoffOffset) / 22050 * 0.245 R, clamped to
// 0.001 .. 0.245 R (CutoffInt holds it, Hz); resonance and bandwidth map onto 0.001 .. 0.999.

#include "dsp/Filter.h"

namespace brindle {

// Raw cookbook coefficients b0, b1, b2 over a0, a1, a2.
struct TRBJRawCoefs {
    double b0, b1, b2, a0, a1, a2;
};

// Divides b0, b1, b2, a1, a2 by a0; an a0 of 0 (or not finite) gives an all-zero section, which
// outputs silence.
TBiquadKernel::TCoefs NormalizeRBJ(const TRBJRawCoefs& raw);

class TRBJFilter : public TKernelFilter<TBiquadKernel> {
public:
    TRBJFilter();
    void UpdateCoefficients() override;

    double CutoffScale = 1.0;
    double CutoffOffset = 0.0;
    double BwScale = 1.0; // bandwidth factor of the band types

protected:
    // The member's raw coefficients for sin w0, cos w0 and w0 = 2 pi f / R.
    virtual TRBJRawCoefs Design(double sn, double cs, double w0) const = 0;
    // alpha of the band types: sn * sinh(ln 2 / 2 * BandInt * scale * w0 / sn).
    double BandAlpha(double sn, double w0, double scale) const;
};

class TRBJFilterLP : public TRBJFilter {
public:
    TRBJFilterLP() { Refresh(); }

protected:
    TRBJRawCoefs Design(double sn, double cs, double w0) const override;
};

class TRBJFilterHP : public TRBJFilter {
public:
    TRBJFilterHP() { Refresh(); }

protected:
    TRBJRawCoefs Design(double sn, double cs, double w0) const override;
};

// Band pass with constant skirt gain (peak gain ResonanceInt).
class TRBJFilterBPFS : public TRBJFilter {
public:
    TRBJFilterBPFS() { Refresh(); }

protected:
    TRBJRawCoefs Design(double sn, double cs, double w0) const override;
};

// Band pass with constant 0 dB peak gain.
class TRBJFilterBPFP : public TRBJFilter {
public:
    TRBJFilterBPFP() { Refresh(); }

protected:
    TRBJRawCoefs Design(double sn, double cs, double w0) const override;
};

class TRBJFilterNotch : public TRBJFilter {
public:
    TRBJFilterNotch();

protected:
    TRBJRawCoefs Design(double sn, double cs, double w0) const override;
};

class TRBJFilterAPF : public TRBJFilter {
public:
    TRBJFilterAPF();

protected:
    TRBJRawCoefs Design(double sn, double cs, double w0) const override;
};

// Peaking EQ, gain A = 10^(1.9675 ResonanceInt) (up to about +39 dB).
class TRBJFilterPeakIngEQ : public TRBJFilter {
public:
    TRBJFilterPeakIngEQ() { Refresh(); }

protected:
    TRBJRawCoefs Design(double sn, double cs, double w0) const override;
};

// Shelves: gain G = max(16 ResonanceInt, 0.001) dB, slope S = raw Bandwidth.
class TRBJFilterShelf : public TRBJFilter {
protected:
    // A = 10^(G/40) and beta = sqrt((A^2 + 1)/S - (A - 1)^2) * sn.
    void ShelfTerms(double sn, double& A, double& beta) const;
};

class TRBJFilterLowShelf : public TRBJFilterShelf {
public:
    TRBJFilterLowShelf() { Refresh(); }

protected:
    TRBJRawCoefs Design(double sn, double cs, double w0) const override;
};

class TRBJFilterHighShelf : public TRBJFilterShelf {
public:
    TRBJFilterHighShelf() { Refresh(); }

protected:
    TRBJRawCoefs Design(double sn, double cs, double w0) const override;
};

// The cookbook low pass with its cutoff scaled to 1/16 of the range plus 340.
class TLowLP2 : public TRBJFilterLP {
public:
    TLowLP2();
};

} // namespace brindle
