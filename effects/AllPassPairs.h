#pragma once
// The phaser's all-pass stages, both channels side by side.
//
// Each first-order stage with coefficient c and memory m does t = m; m = c t + x; x = t - c m.
// The left and the right chain do not depend on each other within a sample, so their common
// stages run as pairs in one two-lane vector: lane 0 left, lane 1 right. Each lane performs
// exactly the scalar operations in the scalar order (multiply, then add; multiply, then
// subtract; no fused multiply-add), so the results are the scalar results to the last bit.
//
// The pairs live interleaved (left, right, left, right ...) in a block-local buffer: LoadPairs at
// the start of a block, StorePairs at its end.

#include "dsp/VectorTypes.h"

namespace brindle {

// pairs[2n] = stateL[n], pairs[2n + 1] = stateR[n] for n < count; pairs 16-byte aligned.
inline void LoadPairs(const double* stateL, const double* stateR, int count, double* pairs) {
    for (int n = 0; n < count; ++n) {
        pairs[2 * n] = stateL[n];
        pairs[2 * n + 1] = stateR[n];
    }
}

inline void StorePairs(const double* pairs, int count, double* stateL, double* stateR) {
    for (int n = 0; n < count; ++n) {
        stateL[n] = pairs[2 * n];
        stateR[n] = pairs[2 * n + 1];
    }
}

// One sample through `count` paired stages: x = {left, right} in and out, c = {cL, cR}.
inline TDoublePair AllPassPairs(double* pairs, int count, TDoublePair c, TDoublePair x) {
    auto* memory = reinterpret_cast<TDoublePair*>(pairs);
    int n = 0;
    // Two stages per round: half the loop's bookkeeping (chains have an even length).
    for (; n + 2 <= count; n += 2) {
        const TDoublePair t0 = memory[n], t1 = memory[n + 1];
        const TDoublePair m0 = c * t0 + x;
        memory[n] = m0;
        x = t0 - c * m0;
        const TDoublePair m1 = c * t1 + x;
        memory[n + 1] = m1;
        x = t1 - c * m1;
    }
    if (n < count) {
        const TDoublePair t = memory[n];
        const TDoublePair m = c * t + x;
        memory[n] = m;
        x = t - c * m;
    }
    return x;
}

} // namespace brindle
