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

// One channel's slots: their outputs (n samples each), phases (moved on and stored back), widths,
// phase step and the channel's sum.
struct TWindowedSlots {
    const double* const* Outputs;
    float* Phases;
    const float* Widths;
    float PhaseStep;
    double* Sum;
};

// For each channel, adds the first `count` (at most kWindowedSlots) of its slot outputs into its
// sum, weighted by their windows; phases move on and are stored back. The windows of both
// channels run side by side; each channel comes out as it would alone. shapeTable: the window
// shape's kWindowSteps + 1 entries (0 at the first, 1 at the last), or null for the plain
// triangle.
void AddWindowedSlots(const TWindowedSlots& left, const TWindowedSlots& right, int count,
                      const float* shapeTable, int n);

} // namespace brindle
