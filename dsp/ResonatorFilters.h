#pragma once
// Resonant second-order sections designed directly from a pole radius and angle: the IIR notch,
// the resonator, the resonant band pass and the "Scream" all-pass section.

#include "dsp/Filter.h"

namespace brindle {

// Notch: v = (x + x2) g + k1 x1 - k2 v1 - k3 v2, where v1, v2 are the previous unclamped results;
// the output is v clamped to -32768 .. 32767.
struct TNotchKernel {
    struct TCoefs {
        double g = 0.0, k1 = 0.0, k2 = 0.0, k3 = 0.0;
    };
    struct TState {
        double x1 = 0.0, x2 = 0.0, v1 = 0.0, v2 = 0.0;
    };
    static double Step(const TCoefs& c, TState& s, double x) {
        const double v = FlushTiny((x + s.x2) * c.g + c.k1 * s.x1 - c.k2 * s.v1 - c.k3 * s.v2);
        s.x2 = s.x1;
        s.x1 = x;
        s.v2 = s.v1;
        s.v1 = v;
        return ClampSample(v, -32768.0, 32767.0);
    }
};

// Notch at Hz(Cutoff) with pole radius r = ResonanceInt (0.001 .. 0.999):
// c = cos(2 pi f / R), g = r + (1 - r)^2 / (2 (|c| + 1)), k1 = -2 c g, k2 = -2 c r, k3 = r^2.
class TIIRNotchFilter1 : public TKernelFilter<TNotchKernel> {
public:
    TIIRNotchFilter1();
    void UpdateCoefficients() override;
};

// Resonator at Hz(Cutoff) with bandwidth BandInt (1 .. 22050 Hz): b2 = exp(-2 pi BandInt / R),
// b1 = -4 b2 / (b2 + 1) cos(2 pi f / R), a0 = sqrt(1 - b1^2 / (4 b2)) (1 - b2);
// y = a0 x - b1 y1 - b2 y2 (Coefs.b0 = a0, Coefs.a1 = b1, Coefs.a2 = b2).
class TResonatorFilter2 : public TKernelFilter<TBiquadKernel> {
public:
    TResonatorFilter2();
    void UpdateCoefficients() override;
};

// Resonant band pass with pole radius r = ResonanceInt / 256 (ResonanceInt 1 .. 255):
// a0 = (1 - r) sqrt(r (r - 4 c^2 + 2) + 1), b1 = 2 r c, b2 = -r^2; y = a0 x + b1 y1 + b2 y2
// (Coefs.b0 = a0, Coefs.a1 = -b1, Coefs.a2 = -b2).
class TCFilterXBP : public TKernelFilter<TBiquadKernel> {
public:
    TCFilterXBP();
    void UpdateCoefficients() override;
};

// The "Scream" section: y = c0 x + c1 x1 + c2 x2 + d1 y1 + d2 y2 with c0 = r^2,
// c1 = -2 r cos w, c2 = 1, d1 = 2 r cos w, d2 = -r^2, r = 1.5 Resonance + 0.4.
// Its numerator is its denominator reversed, so it is an all-pass with poles at radius r. From
// r = 1 (Resonance 0.4) on the poles sit on or outside the unit circle and the output would grow
// without bound; there the output and the state are clamped to +-1 (full scale), so the section
// settles into a bounded self-oscillation near w: the scream. Below r = 1 it is a stable all-pass
// and the clamp is off (Coefs.Limit is then far above any signal).
struct TScreamKernel {
    struct TCoefs {
        TBiquadKernel::TCoefs Section;
        double Limit = 0.0;
    };
    using TState = TBiquadKernel::TState;
    static double Step(const TCoefs& c, TState& s, double x) {
        const TBiquadKernel::TCoefs& k = c.Section;
        double y = k.b0 * x + k.b1 * s.x1 + k.b2 * s.x2 - k.a1 * s.y1 - k.a2 * s.y2;
        y = ClampSample(FlushTiny(y), -c.Limit, c.Limit);
        s.x2 = s.x1;
        s.x1 = x;
        s.y2 = s.y1;
        s.y1 = y;
        return y;
    }
};

class TCFilterXPhaser : public TKernelFilter<TScreamKernel> {
public:
    TCFilterXPhaser() { Refresh(); }
    void UpdateCoefficients() override;

    static constexpr double kStableLimit = 900000.0; // never reached by a stable section
    static constexpr double kScreamLimit = 1.0;      // full scale, for r >= 1
};

} // namespace brindle
