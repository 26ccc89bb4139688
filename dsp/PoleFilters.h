#pragma once
// First-order sections and the pass-through member: the one-pole smoother, the DC blocker, the
// first-order all pass, and the dummy that returns its input.

#include "dsp/Filter.h"

namespace brindle {

// y = b0 x + b1 x1 - a1 y1, the output flushed below kFilterTiny.
struct TFirstOrderKernel {
    struct TCoefs {
        double b0 = 0.0, b1 = 0.0, a1 = 0.0;
    };
    struct TState {
        double x1 = 0.0, y1 = 0.0;
    };
    static double Step(const TCoefs& c, TState& s, double x) {
        const double y = FlushTiny(c.b0 * x + c.b1 * s.x1 - c.a1 * s.y1);
        s.x1 = x;
        s.y1 = y;
        return y;
    }
};

// One-pole smoother y = (1 - p) x + p y1 with the pole p = Cutoff / 22050: a higher cutoff value
// smooths more (p = 1 holds the output).
class TDSPOnePoleFilterLP : public TKernelFilter<TFirstOrderKernel> {
public:
    TDSPOnePoleFilterLP() { Refresh(); }
    void UpdateCoefficients() override;
};

// DC blocker y = x - x1 + (0.8 + 0.2 p) y1 with p = min(Cutoff, 16384) / 16384.
class TPoleDCBlockFilter : public TKernelFilter<TFirstOrderKernel> {
public:
    TPoleDCBlockFilter() { Refresh(); }
    void UpdateCoefficients() override;
};

// First-order all pass y = k x + x1 - k y1 with k = 2p - 1, p = min(Cutoff, 16384) / 16384.
class TPoleAllpassFilter : public TKernelFilter<TFirstOrderKernel> {
public:
    TPoleAllpassFilter() { Refresh(); }
    void UpdateCoefficients() override;
};

// Returns its input unchanged; the setters store the raw value without clamping or update.
class TDummyFilter : public TDSPFilter {
public:
    void Process() override { Out = In; }
    void ProcessBlock(double*) noexcept override {}
    void SetBandwidth(double Value) override { Bandwidth = Value; }
    void SetResonance(double Value) override { Resonance = Value; }
    void SetCutoff(double Value) override { Cutoff = Value; }
    void SetShape(double CutoffValue, double ResonanceValue, double BandwidthValue) override {
        SetCutoff(CutoffValue);
        SetResonance(ResonanceValue);
        SetBandwidth(BandwidthValue);
    }
};

} // namespace brindle
