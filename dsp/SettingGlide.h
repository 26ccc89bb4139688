#pragma once
// How settings that change between blocks glide across the next one when each new value costs a
// computation (filter coefficients, a curve's constants): the block runs in steps of
// kSettingGlideStep samples, each step with the settings a share of the way on, the last step
// with exactly the new ones.

#include <algorithm>
#include <cmath>

namespace brindle {

inline constexpr int kSettingGlideStep = 4; // samples between new values of a glide

// A block of n samples in glide steps: Apply(t, last) sets the settings t of the way on (t = 1
// and last = true at the last step, which must set exactly the new ones), then Run(from, to)
// runs samples from .. to - 1.
template <class Apply, class Run> void GlideInSteps(int n, Apply&& apply, Run&& run) {
    const int steps = (n + kSettingGlideStep - 1) / kSettingGlideStep;
    for (int step = 1, i = 0; step <= steps; ++step) {
        apply(double(step) / double(steps), step == steps);
        const int end = std::min(n, i + kSettingGlideStep);
        run(i, end);
        i = end;
    }
}

// A glide from frequency From to To: At(t) is a share t of the way, geometrically where both are
// positive, else linearly. The ratio's logarithm is taken once for the whole glide.
class TFrequencyGlide {
public:
    TFrequencyGlide(double From, double To)
        : A(From), B(To), Geometric(From > 0.0 && To > 0.0),
          LogRatio(Geometric ? std::log(To / From) : 0.0) {}
    double At(double t) const { return Geometric ? A * std::exp(LogRatio * t) : A + (B - A) * t; }

private:
    double A, B;
    bool Geometric;
    double LogRatio;
};

} // namespace brindle
