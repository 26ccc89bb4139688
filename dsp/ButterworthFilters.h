#pragma once
// Butterworth-style second-order sections: the resonant low and high pass with a pre-scaled
// cutoff (and its low-range variants) and the fixed-Q low, high, band pass and band reject.

#include "dsp/Filter.h"

namespace brindle {

// Resonant low pass (Mode 0) or high pass (Mode 1). Damping r = 1.3 - ResonanceInt; the
// frequency f = Hz(Cutoff * CutoffScale + CutoffOffset), mirrored to H - f for the low pass,
// then clamped to 40 .. H - 5M. CutoffInt holds that effective f (Hz).
// Coefficients: the design's a1, a2, a3 are Coefs.b0, b1, b2; its b1, b2 are Coefs.a1, a2.
class TButterworthFilter1 : public TKernelFilter<TBiquadKernel> {
public:
    explicit TButterworthFilter1(std::int16_t mode);
    void UpdateCoefficients() override;
    // The tangents of a batch of steps in one call, then the steps' coefficients in one loop.
    void Glide(double* Buffer, const TGlideStep* Steps, int Count) noexcept override;

    double CutoffScale = 1.0;
    double CutoffOffset = 0.0;

private:
    // The damping and the tangent's argument of the settings in force.
    double Damping();
    double TangentArgument();
    // The coefficients for damping r and tangent c.
    TCoefs CoefsOf(double r, double c) const;
};

class TButterworthFilter1LP : public TButterworthFilter1 {
public:
    TButterworthFilter1LP() : TButterworthFilter1(0) {}
};

class TButterworthFilter1HP : public TButterworthFilter1 {
public:
    TButterworthFilter1HP() : TButterworthFilter1(1) {}
};

// The low pass with its cutoff scaled to 1/16 of the range.
class TLowLP1 : public TButterworthFilter1LP {
public:
    TLowLP1();
};

// The low pass with its cutoff scaled to 1/32 of the range plus 300.
class TLowLP4 : public TButterworthFilter1LP {
public:
    TLowLP4();
};

// Fixed-Q sections at f = Hz(Cutoff); band pass and band reject take their width from the raw
// Bandwidth as a fraction of the Nyquist frequency. The design's a0, a1, a2 are Coefs.b0, b1,
// b2; its b1, b2 are Coefs.a1, a2.
class TButterworthFilter2 : public TKernelFilter<TBiquadKernel> {
public:
    TButterworthFilter2();
    void UpdateCoefficients() override;

protected:
    // The section for frequency f (Hz); w = 2 pi f / R.
    virtual TBiquadKernel::TCoefs Design(double f, double w) const = 0;
};

class TButterworthFilter2LP : public TButterworthFilter2 {
public:
    TButterworthFilter2LP() { Refresh(); }

protected:
    TBiquadKernel::TCoefs Design(double f, double w) const override;
};

class TButterworthFilter2HP : public TButterworthFilter2 {
public:
    TButterworthFilter2HP() { Refresh(); }

protected:
    TBiquadKernel::TCoefs Design(double f, double w) const override;
};

class TButterworthFilter2BP : public TButterworthFilter2 {
public:
    TButterworthFilter2BP() { Refresh(); }

protected:
    TBiquadKernel::TCoefs Design(double f, double w) const override;
};

class TButterworthFilter2BR : public TButterworthFilter2 {
public:
    TButterworthFilter2BR() { Refresh(); }

protected:
    TBiquadKernel::TCoefs Design(double f, double w) const override;
};

} // namespace brindle
