#pragma once
// Bilinear-transform sections: two four-pole-style EQ peaks, a resonant low pass and two vowel
// formant filters. Outputs are clamped to +-900000 and outputs of magnitude up to 1e-5 are
// given out as exact zeros.
//
// The recursion keeps the clamped but otherwise unrounded value. Feeding the zeroed samples back
// (as the section was first written) makes a dead band: a high-Q formant then rings on for ever
// at about 1e-4 instead of falling silent, because every zeroed sample kicks the resonance. The
// unrounded state decays as the design says, its output reaches exact zeros for good, and it
// snaps to zero itself below kFilterTiny.

#include "dsp/Filter.h"

namespace brindle {

// The bilinear section: direct form I with the flush and clamp above.
struct TBilinearKernel {
    using TCoefs = TBiquadKernel::TCoefs;
    using TState = TBiquadKernel::TState;
    static double Step(const TCoefs& c, TState& s, double x) {
        double y = (c.b0 * x + c.b1 * s.x1 + c.b2 * s.x2 - c.a2 * s.y2) - c.a1 * s.y1;
        y = ClampSample(FlushTiny(y), -900000.0, 900000.0);
        s.x2 = s.x1;
        s.x1 = x;
        s.y2 = s.y1;
        s.y1 = y;
        return std::fabs(y) > 1e-5 ? y : 0.0;
    }
};

// Peak design P(gain, R, peak, Q, freq): g = tan(pi freq / R), t = 1 / (1 + g/Q + g^2),
// u = g peak / Q; b0 = gain t (1 + u + g^2), b1 = gain t 2 (g^2 - 1), b2 = gain t (1 - u + g^2),
// a1 = t 2 (g^2 - 1), a2 = t (1 - g/Q + g^2).
TBiquadKernel::TCoefs BilinearPeak(double gain, double rate, double peak, double Q, double freq);

class TBiquadFilter1Base : public TKernelFilter<TBilinearKernel> {
public:
    TBiquadFilter1Base();

    double FreqLimit = 0.0;    // 0.4 R
    double FormantScale = 0.0; // 0.2 R

protected:
    void RateChanged() override;
    // Hz(min(Cutoff, 16384)), at least 33 and at most H.
    double PeakFrequency() const;
};

// Resonant peak: gain 0.4 / ((240 - ResonanceInt) / 120 + 1), peak ResonanceInt / 30 + 6,
// Q 1 + ResonanceInt / 12.
class TBiquadFilter14PoleEQ1 : public TBiquadFilter1Base {
public:
    TBiquadFilter14PoleEQ1() { Refresh(); }
    void UpdateCoefficients() override;
};

// Fixed peak: gain 0.5, peak 9, Q 8. Resonance has no effect.
class TBiquadFilter14PoleEQ2 : public TBiquadFilter1Base {
public:
    TBiquadFilter14PoleEQ2() { Refresh(); }
    void UpdateCoefficients() override;
};

// Resonant low pass from the bilinear transform of a damped second-order prototype.
class TBiquadFilter14PoleLP : public TBiquadFilter1Base {
public:
    TBiquadFilter14PoleLP() { Refresh(); }
    void UpdateCoefficients() override;
};

// Vowel formant: the cutoff sweeps the formant from 270 Hz through 400 Hz up to Top.
class TBiquadFilter1Vocal : public TBiquadFilter1Base {
protected:
    // Formant frequency F (Hz) for this member's Top.
    double Formant(double top) const;
};

class TBiquadFilter1Vocal1 : public TBiquadFilter1Vocal {
public:
    TBiquadFilter1Vocal1();
    void UpdateCoefficients() override;
};

class TBiquadFilter1Vocal2 : public TBiquadFilter1Vocal {
public:
    TBiquadFilter1Vocal2();
    void UpdateCoefficients() override;
};

} // namespace brindle
