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

// A share t of the way from a to b: geometrically where both are positive (a frequency), else
// linearly.
inline double GlideFrequency(double a, double b, double t) {
    return a > 0.0 && b > 0.0 ? a * std::pow(b / a, t) : a + (b - a) * t;
}

} // namespace brindle
