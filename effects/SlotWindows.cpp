#include "effects/SlotWindows.h"

#include "dsp/VectorTypes.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace brindle {

namespace {

// Samples of weights worked out ahead of the sums, a stretch at a time.
constexpr int kStretch = 64;

// 2^52 + 2^51: added to a double x in 0 .. 2^31, it leaves the integer nearest to x (halves to
// even) in the low 32 bits of the sum's representation; the scalar window takes the sum less the
// shifter, the same integer.
constexpr double kShifter = 6755399441055744.0;
static_assert(std::endian::native == std::endian::little, "the low half of a double comes first");

// The shape table entries of four triangle weights w (never above 1): entry nearest(w *
// kWindowSteps), entries beyond the table reading its end values. Only a negative (or NaN) w can
// fall beyond the table, and any negative w reads the same first entry as w = 0, so w is raised
// to 0 first and the index needs no bounds of its own.
inline TFloat4 shapeEntries(TFloat4 w, const float* shapeTable) {
    using TUInt32x4 = std::uint32_t __attribute__((vector_size(16)));
    const TFloat4 zero{};
    w = w > zero ? w : zero;
    const TDoublePair steps{double(kWindowSteps), double(kWindowSteps)};
    const TDoublePair shifter{kShifter, kShifter};
    const TDoublePair low = {double(w[0]), double(w[1])};
    const TDoublePair high = {double(w[2]), double(w[3])};
    const auto indexLow = reinterpret_cast<TUInt32x4>(low * steps + shifter);
    const auto indexHigh = reinterpret_cast<TUInt32x4>(high * steps + shifter);
    // The lanes are gathered into a new vector, never written into one by one: a whole-vector
    // read of lanes just written singly stalls on every sample.
    return TFloat4{shapeTable[indexLow[0]], shapeTable[indexLow[2]], shapeTable[indexHigh[0]],
                   shapeTable[indexHigh[2]]};
}

// The windows of all slots run side by side in one vector of four floats: every lane performs
// the scalar window's operations in the scalar order, so the weights are the scalar weights to
// the last bit. The weights of a stretch go to one row per slot, as doubles; then each sample's
// sum takes the slots one after the other, as the plain loop does.
template <int Count, bool Shaped>
void addSlots(const double* const* outputs, float* phases, const float* widths, float phaseStep,
              const float* shapeTable, double* sum, int n) {
    TFloat4 phase{}, narrow{};
    for (int g = 0; g < Count; ++g) {
        phase[g] = phases[g];
        narrow[g] = std::min(2.0f * widths[g], 1.0f);
    }
    const TFloat4 half{0.5f, 0.5f, 0.5f, 0.5f};
    const TFloat4 one{1.0f, 1.0f, 1.0f, 1.0f};
    const TFloat4 step{phaseStep, phaseStep, phaseStep, phaseStep};
    alignas(16) double weights[Count][kStretch];
    for (int first = 0; first < n; first += kStretch) {
        const int length = std::min(n - first, kStretch);
        for (int k = 0; k < length; ++k) {
            TFloat4 w = phase < half ? 2.0f * phase : 2.0f * (one - phase);
            if constexpr (Shaped)
                w = shapeEntries(w, shapeTable);
            const TFloat4 weight = w * (one - (one - w) * narrow);
            phase += step;
            phase = phase > one ? phase - one : phase;
            const TDoublePair weightLow = {double(weight[0]), double(weight[1])};
            const TDoublePair weightHigh = {double(weight[2]), double(weight[3])};
            for (int g = 0; g < Count; ++g)
                weights[g][k] = g < 2 ? weightLow[g] : weightHigh[g - 2];
        }
        const double* out[Count];
        for (int g = 0; g < Count; ++g)
            out[g] = outputs[g] + first;
        double* s = sum + first;
        for (int k = 0; k < length; ++k) {
            double v = s[k];
            for (int g = 0; g < Count; ++g)
                v += out[g][k] * weights[g][k];
            s[k] = v;
        }
    }
    for (int g = 0; g < Count; ++g)
        phases[g] = phase[g];
}

using TAddSlots = void (*)(const double* const*, float*, const float*, float, const float*, double*,
                           int);

// By slot count less one, then plain or shaped.
constexpr TAddSlots kAddSlots[kWindowedSlots][2] = {
    {addSlots<1, false>, addSlots<1, true>},
    {addSlots<2, false>, addSlots<2, true>},
    {addSlots<3, false>, addSlots<3, true>},
    {addSlots<4, false>, addSlots<4, true>},
};

} // namespace

void AddWindowedSlots(const double* const* outputs, int count, float* phases, const float* widths,
                      float phaseStep, const float* shapeTable, double* sum, int n) {
    count = std::clamp(count, 0, kWindowedSlots);
    if (count == 0)
        return;
    kAddSlots[count - 1][shapeTable != nullptr](outputs, phases, widths, phaseStep, shapeTable, sum,
                                                n);
}

} // namespace brindle
