#include "effects/SlotWindows.h"

#include "effects/VectorTypes.h"

#include <algorithm>
#include <cstdint>

namespace brindle {

namespace {

// The integer nearest to x (halves to even) for 0 <= x < 2^51, without a library call.
std::int32_t nearestSmall(double x) {
    constexpr double shifter = 6755399441055744.0;
    return std::int32_t((x + shifter) - shifter);
}

} // namespace

// The four slots' windows run side by side in one vector of four floats: every lane performs the
// scalar window's operations in the scalar order, so the weights are the scalar weights to the
// last bit; the sum still takes the slots one after the other.
void AddWindowedSlots(const double* const* outputs, int count, float* phases, const float* widths,
                      float phaseStep, const float* shapeTable, double* sum, int n) {
    count = std::clamp(count, 0, kWindowedSlots);
    TFloat4 phase{}, narrow{};
    for (int g = 0; g < count; ++g) {
        phase[g] = phases[g];
        narrow[g] = std::min(2.0f * widths[g], 1.0f);
    }
    const TFloat4 half{0.5f, 0.5f, 0.5f, 0.5f};
    const TFloat4 one{1.0f, 1.0f, 1.0f, 1.0f};
    const TFloat4 step{phaseStep, phaseStep, phaseStep, phaseStep};
    for (int j = 0; j < n; ++j) {
        TFloat4 w = phase < half ? 2.0f * phase : 2.0f * (one - phase);
        // Indices beyond the table read its end values, 0 and 1.
        if (shapeTable)
            for (int g = 0; g < count; ++g)
                w[g] = shapeTable[std::clamp(nearestSmall(double(w[g]) * kWindowSteps), 0,
                                             kWindowSteps)];
        const TFloat4 weight = w * (one - (one - w) * narrow);
        phase += step;
        phase = phase > one ? phase - one : phase;
        double s = sum[j];
        for (int g = 0; g < count; ++g)
            s += outputs[g][j] * double(weight[g]);
        sum[j] = s;
    }
    for (int g = 0; g < count; ++g)
        phases[g] = phase[g];
}

} // namespace brindle
