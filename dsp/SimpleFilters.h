#pragma once
// Simple one- and two-pole sections and the pink-noise shaping filter.

#include "dsp/Filter.h"

namespace brindle {

// ---- Pink-noise shaping ----------------------------------------------------------------------

// Three leaky integrators and a direct term; d = Cutoff / 22050 * 4 scales two of them.
struct TPinkKernel {
    struct TCoefs {
        double d = 0.0;
    };
    struct TState {
        double p0 = 0.0, p1 = 0.0, p2 = 0.0;
    };
    static double Step(const TCoefs& c, TState& s, double x) {
        s.p0 = FlushTiny(0.99765 * s.p0 + 0.099046 * c.d * x);
        s.p1 = FlushTiny(0.963 * s.p1 + 0.2965164 * x);
        s.p2 = FlushTiny(0.57 * s.p2 + 1.0526913 * c.d * x);
        return s.p0 + s.p1 + s.p2 + 0.1848 * x;
    }
};

class TPinkNoiseFilter : public TKernelFilter<TPinkKernel> {
public:
    TPinkNoiseFilter();
    void UpdateCoefficients() override;
};

// ---- Simple sections ---------------------------------------------------------------------------

// Base of the simple sections: Omega = 6.28319 / R, MaxFreq = R / 8.
class TSimpleFilter : public TDSPFilter {
public:
    double Omega = 0.0;
    double MaxFreq = 0.0;

protected:
    void RateChanged() override;
    // clamp(v, 10, MaxFreq).
    double LimitFrequency(double v) const;
};

struct TOnePoleLowKernel {
    struct TCoefs {
        double a = 0.0;
    };
    struct TState {
        double s = 0.0;
    };
    static double Step(const TCoefs& c, TState& s, double x) {
        const double y = FlushTiny(s.s + (x - s.s) * c.a);
        s.s = y;
        return y;
    }
};

struct TOnePoleHighKernel {
    using TCoefs = TOnePoleLowKernel::TCoefs;
    using TState = TOnePoleLowKernel::TState;
    static double Step(const TCoefs& c, TState& s, double x) {
        const double y = x - s.s;
        s.s = FlushTiny(s.s + y * c.a);
        return y;
    }
};

// One-pole low pass y = s + (x - s) a with a = clamp(C16 MaxFreq, 10, MaxFreq) Omega; CutoffInt
// holds the frequency in Hz.
class TSimpleLP : public TKernelFilter<TOnePoleLowKernel, TSimpleFilter> {
public:
    TSimpleLP() { Refresh(); }
    void UpdateCoefficients() override;
};

// One-pole high pass y = x - s, s += y a, a as for TSimpleLP.
class TSimpleHP : public TKernelFilter<TOnePoleHighKernel, TSimpleFilter> {
public:
    TSimpleHP() { Refresh(); }
    void UpdateCoefficients() override;
};

struct TTwoPoleKernel {
    struct TCoefs {
        double a = 0.0, k = 0.0;
    };
    struct TState {
        double s1 = 0.0, s2 = 0.0;
    };
    static double Step(const TCoefs& c, TState& s, double x) {
        const double d = FlushTiny(s.s1 + c.a * (x - (c.k * s.s1 + s.s2)));
        const double y = FlushTiny(s.s2 + c.a * d);
        s.s2 = y;
        s.s1 = d;
        return y;
    }
};

// Two-pole low pass with damping k = 2 (1 - Resonance) (raw) and a = clamp(Cutoff, 10, MaxFreq)
// Omega: the cutoff taken directly in Hz, not re-scaled to the rate.
class TSimpleLP2Pole : public TKernelFilter<TTwoPoleKernel, TSimpleFilter> {
public:
    TSimpleLP2Pole() { Refresh(); }
    void UpdateCoefficients() override;
};

struct TOneOverFKernel {
    struct TCoefs {
        double a1 = 0.0, a2 = 0.0, m = 0.0;
    };
    struct TState {
        double s1 = 0.0, s2 = 0.0;
    };
    static double Step(const TCoefs& c, TState& s, double x) {
        s.s1 = FlushTiny(s.s1 + (x - s.s1) * c.a1);
        const double v = s.s1 * (1.0 - c.m) + x * c.m;
        s.s2 = FlushTiny(s.s2 + (v - s.s2) * c.a2);
        return 23.0 * s.s2;
    }
};

// Two smoothers in series with a direct blend m = 0.4 Resonance (raw) between them and a gain of
// 23: a1 = (5b + 1) Omega, a2 = clamp((20b + 1) 10, 10, MaxFreq) Omega, b = C16.
class TSimple1F2Pole : public TKernelFilter<TOneOverFKernel, TSimpleFilter> {
public:
    TSimple1F2Pole() { Refresh(); }
    void UpdateCoefficients() override;
};

} // namespace brindle
