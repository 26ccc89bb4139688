#pragma once
// Four-pole ladder approximations and the two-pole resonant low pass: the plain ladder, the
// ladder with exponential resonance scaling, the ladder with a cubic clipper (low, high and band
// outputs), the two-pole resonant low pass, the ladder run in two half steps per sample, and the
// ladder with hyperbolic-tangent feedback and output (and its low-range variant).

#include "dsp/Filter.h"

namespace brindle {

// ---- Plain four-pole ladder -------------------------------------------------------------------

// u = (x - fb y4) g, then four identical stages out = in + 0.3 in_prev + k out_prev.
struct TLadder4Kernel {
    struct TCoefs {
        double fb = 0.0, g = 0.0, k = 0.0;
    };
    struct TState {
        double in[4] = {}, out[4] = {};
    };
    static double Step(const TCoefs& c, TState& s, double x) {
        double in = (x - c.fb * s.out[3]) * c.g;
        for (int i = 0; i < 4; ++i) {
            const double out = in + 0.3 * s.in[i] + c.k * s.out[i];
            s.in[i] = FlushTiny(in);
            s.out[i] = FlushTiny(out);
            in = out;
        }
        return FlushTiny(in);
    }
};

// Cutoff maps to fc = 0.1 .. 1.0, resonance to 0.001 .. 3.999 of feedback:
// f = 1.16 fc, fb = (1 - 0.15 f^2) ResonanceInt, g = 0.35013 f^4, k = 1 - f. CutoffInt holds fc.
class T24DBResonantLPFilter1 : public TKernelFilter<TLadder4Kernel> {
public:
    T24DBResonantLPFilter1();
    void UpdateCoefficients() override;
};

// ---- Ladder with exponential resonance scaling -------------------------------------------------

// u = x - r y4; each stage y = p in + p in_prev - k y (no clipping).
struct TLadderScaledKernel {
    struct TCoefs {
        double r = 0.0, p = 0.0, k = 0.0;
    };
    struct TState {
        double uPrev = 0.0, y[4] = {};
    };
    static double Step(const TCoefs& c, TState& s, double x) {
        double in = x - c.r * s.y[3];
        double inPrev = s.uPrev;
        s.uPrev = in;
        for (int i = 0; i < 4; ++i) {
            const double old = s.y[i];
            const double y = c.p * in + c.p * inPrev - c.k * old;
            s.y[i] = FlushTiny(y);
            in = y;
            inPrev = old;
        }
        return FlushTiny(in);
    }
};

// fcut = Cutoff / 22050 * 0.12 R (clamped to 0.001 .. 0.12 R, held in CutoffInt), f = fcut 2/R;
// k = 3.6 f - 1.6 f^2 - 1, p = (k + 1) / 2, r = ResonanceInt f^((1 - p) 1.386249).
class T24DBResonantFilter3 : public TKernelFilter<TLadderScaledKernel> {
public:
    T24DBResonantFilter3();
    void UpdateCoefficients() override;
};

// ---- Ladder with cubic clipper -----------------------------------------------------------------

enum class TLadderOutput { LowPass, HighPass, BandPass };

struct TClippedLadderCoefs {
    double p = 0.0, f = 0.0, r = 0.0;
};

// fc = Cutoff / 22050, q = 1 - fc, p = fc + 0.8 fc q, f = 2p - 1,
// r = ResonanceInt (1 + 0.5 q (1 - q + 5.6 q^2)).
TClippedLadderCoefs ClippedLadderDesign(double cutoff, double resonanceInt);

// The input gain places the clipper's knee far above normal levels: low pass enters at 0.01 and
// leaves times 100; high and band pass enter at 0.001 and leave times 1000 (band pass times 3).
template <TLadderOutput Output> struct TClippedLadderKernel {
    using TCoefs = TClippedLadderCoefs;
    struct TState {
        double b0 = 0.0, b1 = 0.0, b2 = 0.0, b3 = 0.0, b4 = 0.0;
    };
    static constexpr double kInputGain = Output == TLadderOutput::LowPass ? 0.01 : 0.001;
    // The clipper b - b^3 / 6 rises up to b = sqrt(2) (0.943) and folds back beyond; past
    // sqrt(12) it throws the state outwards and the ladder diverges. Its input is held inside
    // the knee, so it clips instead (at 141 times full scale on the low-pass input).
    static constexpr double kKnee = 1.4142135623730951;

    static double Step(const TCoefs& c, TState& s, double x) {
        const double u = x * kInputGain - c.r * s.b4;
        const double b1 = (u + s.b0) * c.p - s.b1 * c.f;
        const double b2 = (b1 + s.b1) * c.p - s.b2 * c.f;
        const double b3 = (b2 + s.b2) * c.p - s.b3 * c.f;
        const double clipped = ClampSample((b3 + s.b3) * c.p - s.b4 * c.f, -kKnee, kKnee);
        const double b4 = clipped - clipped * clipped * clipped * 0.166667;
        s.b0 = FlushTiny(u);
        s.b1 = FlushTiny(b1);
        s.b2 = FlushTiny(b2);
        s.b3 = FlushTiny(b3);
        s.b4 = FlushTiny(b4);
        if constexpr (Output == TLadderOutput::LowPass)
            return s.b4 * 100.0;
        else if constexpr (Output == TLadderOutput::HighPass)
            return (u - s.b4) * 1000.0;
        else
            return (s.b3 - s.b4) * 3.0 * 1000.0;
    }
};

template <TLadderOutput Output>
class T24DBResonantFilter2 : public TKernelFilter<TClippedLadderKernel<Output>> {
public:
    T24DBResonantFilter2() {
        this->ResonanceMin = 0.001;
        this->ResonanceMax = 0.88;
    }
    void UpdateCoefficients() override {
        this->MapResonance();
        this->CutoffInt = this->Cutoff / 22050.0;
        this->Coefs = ClippedLadderDesign(this->Cutoff, this->ResonanceInt);
    }
};

class T24DBResonantFilter2LP : public T24DBResonantFilter2<TLadderOutput::LowPass> {
public:
    T24DBResonantFilter2LP() { Refresh(); }
};

class T24DBResonantFilter2HP : public T24DBResonantFilter2<TLadderOutput::HighPass> {
public:
    T24DBResonantFilter2HP() { Refresh(); }
};

class T24DBResonantFilter2BP : public T24DBResonantFilter2<TLadderOutput::BandPass> {
public:
    T24DBResonantFilter2BP() { Refresh(); }
};

// ---- Two-pole resonant low pass ----------------------------------------------------------------

// s0 += f (x - s0 + fb (s0 - s1)); s1 += f (s0 - s1); y = s1.
struct TTwoPoleResonantKernel {
    struct TCoefs {
        double f = 0.0, fb = 0.0;
    };
    struct TState {
        double s0 = 0.0, s1 = 0.0;
    };
    static double Step(const TCoefs& c, TState& s, double x) {
        const double s0 = s.s0 + c.f * (x - s.s0 + c.fb * (s.s0 - s.s1));
        const double s1 = s.s1 + c.f * (s0 - s.s1);
        s.s0 = FlushTiny(s0);
        s.s1 = FlushTiny(s1);
        return s.s1;
    }
};

// f = 0.001 .. about 0.74 from min(Cutoff, 16384) (held in CutoffInt);
// fb = ResonanceInt + ResonanceInt / (1 - f).
class TXResonantFilter1 : public TKernelFilter<TTwoPoleResonantKernel> {
public:
    TXResonantFilter1();
    void UpdateCoefficients() override;
};

// ---- Ladder in two half steps ------------------------------------------------------------------

// Above about Resonance 0.96 (res 4.03) the loop gain passes one at low and middle cutoffs and
// the ladder oscillates by itself; being linear, it would grow without bound. Both feedback taps
// (the first half step's last stage and the output) are clamped to +-kTapLimit, so it settles
// into a bounded self-oscillation instead. The limit sits 12 dB above full scale, above the
// resonant peaks of normal material at stable settings, where the ladder stays linear.
struct TMoogKernel {
    static constexpr double kTapLimit = 4.0;
    struct TCoefs {
        double a = 0.0, b = 0.0, res = 0.0; // a = fc / 1.3, b = fc - 1, res = 4.2 Resonance
    };
    struct TState {
        double aPrev = 0.0, bPrev = 0.0, xPrev = 0.0, fb = 0.0;
        double A[4] = {}, B[4] = {};
    };
    static double Step(const TCoefs& c, TState& s, double x) {
        // Coefficients are averaged with the previous sample's, smoothing a cutoff change.
        const double bm = (c.b + s.bPrev) / 2.0;
        const double am = (c.a + s.aPrev) / 2.0;
        s.bPrev = c.b;
        s.aPrev = c.a;
        double K[4];
        double in = (x + s.xPrev) / 2.0 - s.fb; // first half step
        for (int i = 0; i < 4; ++i) {
            const double v = am * in;
            const double u = v + s.A[i];
            K[i] = 0.3 * v - bm * u;
            in = u;
        }
        in = x - c.res * ClampSample(in, -kTapLimit, kTapLimit); // second half step
        for (int i = 0; i < 4; ++i) {
            s.A[i] = s.B[i];
            const double v = c.a * in;
            const double J = v + K[i];
            s.B[i] = FlushTiny(0.3 * v - c.b * J);
            in = J;
        }
        const double y = ClampSample(FlushTiny(in), -kTapLimit, kTapLimit);
        s.fb = c.res * y;
        s.xPrev = x;
        return y;
    }
};

// res = 4.2 Resonance (raw); fHz = clamp(C16 MaxFreq, 10, MaxFreq) (held in CutoffInt);
// fc = fHz Scale.
class TMoogFilter : public TKernelFilter<TMoogKernel> {
public:
    TMoogFilter() { Refresh(); }
    void UpdateCoefficients() override;

    double MaxFreq = 0.0; // R / 4
    double Scale = 0.0;   // 6.28319 / (2 R)

protected:
    void RateChanged() override;
};

// ---- Ladder with hyperbolic-tangent feedback and output --------------------------------------

// tanh(z) as (e^(2z) - 1) / (e^(2z) + 1) with e taken as 2.71828, 0 at z = 0. Beyond |z| = 20 the
// quotient is +-1 to double precision; the argument stops there so that e^(2z) cannot overflow
// into inf / inf.
double Tanh303(double z);

struct T303Kernel {
    struct TCoefs {
        double r = 0.0, p = 0.0, k = 0.0, drive = 0.0;
    };
    struct TState {
        double dOld = 0.0, uPrev = 0.0, y[4] = {};
    };
    static double Step(const TCoefs& c, TState& s, double x) {
        const double dNew = c.drive * s.y[3];
        const double th = Tanh303(s.dOld);
        s.dOld = dNew;
        double in = x - c.r * th;
        double inPrev = s.uPrev;
        s.uPrev = in;
        for (int i = 0; i < 4; ++i) {
            const double old = s.y[i];
            const double y = c.p * (in + inPrev) - c.k * old;
            s.y[i] = FlushTiny(y);
            in = y;
            inPrev = old;
        }
        return Tanh303(s.y[3]);
    }
};

// res = 1.15 Resonance (raw); f = clamp((min(Cutoff, 16384) CutoffScale + CutoffOffset) / 16384
// MaxFreq, 1, MaxFreq) (held in CutoffInt), fc = f / (R / 2);
// k = fc (fc (-2.7528 fc + 3.0429) + 1.718) - 0.9984,
// r = (10.963 - 14.934 + 8.4974 - 2.7079 (k + 1)) res, p = (k + 1) / 2, drive = raw Bandwidth.
class T303Filter : public TKernelFilter<T303Kernel> {
public:
    T303Filter() { Refresh(); }
    void UpdateCoefficients() override;

    double MaxFreq = 0.0; // 0.2 R
    double CutoffScale = 1.0;
    double CutoffOffset = 0.0;

protected:
    void RateChanged() override;
};

// The tanh ladder with its cutoff scaled to 1/7 of the range plus 900.
class TLowLP3 : public T303Filter {
public:
    TLowLP3();
};

} // namespace brindle
