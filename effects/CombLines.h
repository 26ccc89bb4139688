#pragma once
// The reverb's feedback combs, each a line with a one-pole low-pass in its loop:
//   f = line[pos] * feedback; lowpass = f + (lowpass - f) * damp; line[pos] = x + lowpass;
//   out += lowpass; pos advances, wrapping at the length.
// All combs read the same input and add into the same output, comb after comb, so each output
// sample is the sum in comb order whatever way the work is cut. The kernel takes the low-pass four
// samples at a time from the start of a call and of each stretch between line wraps
// (CombLines.cpp): results follow the lines above to rounding and are repeatable for calls that
// begin on the same samples (the reverb's fixed sub-blocks).

#include <cstdint>

namespace brindle {

struct TCombLine {
    double* Line;
    std::int32_t Length; // samples, at least 1
    std::int32_t Position;
    double Feedback;
    double Lowpass;
};

// Runs `count` combs over n samples of input, adding their outputs into out.
void RunCombLines(TCombLine* combs, int count, const double* input, double* out, int n,
                  double damp);

// Two channels' combs in one call, `count` each, on the same input: left[j] adds into outLeft,
// right[j] into outRight. Each channel's results are RunCombLines' to the last bit.
void RunCombLinePairs(TCombLine* left, TCombLine* right, int count, const double* input,
                      double* outLeft, double* outRight, int n, double damp);

} // namespace brindle
