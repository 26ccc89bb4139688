#pragma once
// Runs a nonlinear stage at 2 or 4 times the sample rate without adding latency: Up zero-stuffs
// a block and low-passes it (the images of the base band go), the caller works on the fast
// block, Down low-passes it again (whatever the stage put above the base band goes) and keeps
// every Factor-th sample. Both low passes are minimum-phase IIR filters: a 12th-order
// Chebyshev type I (0.1 dB ripple, edge at 0.45 of the base rate) as six biquads, each with a
// DC gain of exactly 1. One instance serves one channel.
//
// Memory and the filters of both factors are prepared off the audio thread (Prepare, at a rate
// change); SetFactor, Up, Down and Clear run on the audio thread and never allocate.

#include <array>
#include <vector>

namespace brindle {

class TOversampler {
public:
    static constexpr int kSections = 6;
    static constexpr double kEdge = 0.45;    // pass-band edge, fraction of the base rate
    static constexpr double kRippleDb = 0.1; // pass-band ripple
    static constexpr int kMaxFactor = 4;

    struct TSection {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    };
    using TDesign = std::array<TSection, kSections>;

    // The low pass for a fast rate of Factor times the base rate: biquads in cascade, each
    // b = g (1, 2, 1) with unit gain at DC.
    static TDesign Design(int Factor);

    // Sizes the fast buffer for blocks of up to MaxBlock base-rate samples; clears the state.
    // Allocates: not on the audio thread.
    void Prepare(int MaxBlock);
    // 1, 2 or 4 (anything else is 1). A change clears the filters.
    void SetFactor(int Factor) noexcept;
    int Factor() const { return CurrentFactor; }
    // The filters back to silence.
    void Clear() noexcept;

    // The n base-rate samples of In, at the fast rate: n * Factor() samples, valid until the
    // next call. With factor 1 (or before Prepare) answers nullptr.
    double* Up(const double* In, int n) noexcept;
    // Filters the n * Factor() fast samples Up answered (changed in place by the caller) and
    // writes every Factor()-th one to Out.
    void Down(double* Out, int n) noexcept;

private:
    struct TState {
        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    };
    using TChain = std::array<TState, kSections>;
    static void Run(const TDesign& design, TChain& chain, double* x, int n) noexcept;

    TDesign Design2 = Design(2), Design4 = Design(4);
    TChain UpChain{}, DownChain{};
    std::vector<double> Fast;
    int CurrentFactor = 1;
};

} // namespace brindle
