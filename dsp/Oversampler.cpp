#include "dsp/Oversampler.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace brindle {

// The analog Chebyshev type I prototype of order 2 kSections has its poles at
// -sinh(mu) sin(theta_k) +- j cosh(mu) cos(theta_k), theta_k = pi (2k - 1) / (4 kSections),
// mu = asinh(1 / eps) / (2 kSections). Each conjugate pair p becomes the section
// |p|^2 / (s^2 - 2 Re(p) s + |p|^2) with the edge prewarped (poles scaled by K = tan(pi f / fs)),
// then s = (1 - 1/z) / (1 + 1/z).
TOversampler::TDesign TOversampler::Design(int Factor) {
    constexpr int order = 2 * kSections;
    const double eps = std::sqrt(std::pow(10.0, kRippleDb / 10.0) - 1.0);
    const double mu = std::asinh(1.0 / eps) / order;
    const double k = std::tan(std::numbers::pi * kEdge / std::max(Factor, 1));
    TDesign design{};
    for (int i = 0; i < kSections; ++i) {
        const double theta = std::numbers::pi * (2 * i + 1) / (2.0 * order);
        const double re = -std::sinh(mu) * std::sin(theta) * k;
        const double im = std::cosh(mu) * std::cos(theta) * k;
        const double a = -2.0 * re, b = re * re + im * im;
        const double a0 = 1.0 + a + b;
        TSection& s = design[std::size_t(i)];
        s.b0 = b / a0;
        s.b1 = 2.0 * b / a0;
        s.b2 = b / a0;
        s.a1 = (2.0 * b - 2.0) / a0;
        s.a2 = (1.0 - a + b) / a0;
    }
    return design;
}

void TOversampler::Prepare(int MaxBlock) {
    Fast.assign(std::size_t(std::max(MaxBlock, 0)) * kMaxFactor, 0.0);
    Clear();
}

void TOversampler::SetFactor(int Factor) noexcept {
    const int factor = Factor == 2 || Factor == 4 ? Factor : 1;
    if (factor != CurrentFactor)
        Clear();
    CurrentFactor = factor;
}

void TOversampler::Clear() noexcept {
    UpChain = {};
    DownChain = {};
}

void TOversampler::Run(const TDesign& design, TChain& chain, double* x, int n) noexcept {
    for (int s = 0; s < kSections; ++s) {
        const TSection& c = design[std::size_t(s)];
        TState& z = chain[std::size_t(s)];
        for (int i = 0; i < n; ++i) {
            const double v = x[i];
            double y = c.b0 * v + c.b1 * z.x1 + c.b2 * z.x2 - c.a1 * z.y1 - c.a2 * z.y2;
            // Decaying state far below audibility is zero: no denormals in the recursion.
            if (std::fabs(y) < 1e-30)
                y = 0.0;
            z.x2 = z.x1;
            z.x1 = v;
            z.y2 = z.y1;
            z.y1 = y;
            x[i] = y;
        }
    }
}

double* TOversampler::Up(const double* In, int n) noexcept {
    const int factor = CurrentFactor;
    if (factor == 1 || std::size_t(n) * factor > Fast.size())
        return nullptr;
    double* fast = Fast.data();
    // Zero-stuffing spreads each sample's energy over factor samples: the gain puts it back.
    for (int i = 0; i < n; ++i) {
        fast[i * factor] = In[i] * factor;
        for (int j = 1; j < factor; ++j)
            fast[i * factor + j] = 0.0;
    }
    Run(factor == 2 ? Design2 : Design4, UpChain, fast, n * factor);
    return fast;
}

void TOversampler::Down(double* Out, int n) noexcept {
    const int factor = CurrentFactor;
    if (factor == 1 || std::size_t(n) * factor > Fast.size())
        return;
    double* fast = Fast.data();
    Run(factor == 2 ? Design2 : Design4, DownChain, fast, n * factor);
    for (int i = 0; i < n; ++i)
        Out[i] = fast[i * factor];
    // A stage that answered infinities would leave the recursions undefined for good.
    if (!std::isfinite(DownChain.back().y1) || !std::isfinite(UpChain.back().y1))
        Clear();
}

} // namespace brindle
