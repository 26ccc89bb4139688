#pragma once
// The XFilter's cross-fade: each slot filter's output is weighted by a window that moves on by
// one phase step per sample, and the weighted outputs are summed slot after slot.
//
// A slot's weight at phase p: w = 2p below 0.5, else 2(1 - p) (a triangle, 1 at the slot
// centre); with the shaped window w = Shape(nearest(w * 4000)); then w (1 - (1 - w) min(2
// width, 1)). All in single precision. After each sample p += step, less 1 once above 1.

namespace brindle {

inline constexpr int kWindowedSlots = 4;

inline constexpr int kWindowSteps = 4000;

// Adds the first `count` (at most kWindowedSlots) of `outputs`, each n samples, into sum,
// weighted by their windows; phases move on and are stored back. shapeTable: the window shape's
// kWindowSteps + 1 entries (0 at the first, 1 at the last), or null for the plain triangle.
void AddWindowedSlots(const double* const* outputs, int count, float* phases, const float* widths,
                      float phaseStep, const float* shapeTable, double* sum, int n);

// One channel's slots: their outputs, phases (moved on and stored back), widths, phase step and
// the channel's sum, as AddWindowedSlots takes them.
struct TWindowedSlots {
    const double* const* Outputs;
    float* Phases;
    const float* Widths;
    float PhaseStep;
    double* Sum;
};

// Both channels at once, the windows of all their slots side by side: each channel's sum and
// phases come out as AddWindowedSlots gives them for that channel alone, to the last bit.
void AddWindowedSlotsStereo(const TWindowedSlots& left, const TWindowedSlots& right, int count,
                            const float* shapeTable, int n);

} // namespace brindle
