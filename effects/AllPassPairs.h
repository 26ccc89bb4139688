#pragma once
// The phaser's all-pass stages, both channels side by side.
//
// A first-order stage with coefficient c and memory m takes x to x' and m to m':
//   m' = c m + x,   x' = m - c m' = (1 - c^2) m - c x.
// Written as the second form, the only operation on the chain from one stage's output to the
// next is x' = s - c x with s = (1 - c)(1 + c) m prepared beforehand for every stage: one
// multiply-add per stage (fused where the caller is built for it) instead of an add, a multiply
// and a subtract in a row. The memories' updates hang off the chain.
//
// The left and the right chain do not depend on each other within a sample, so their common
// stages run as pairs in one two-lane vector: lane 0 left, lane 1 right. Each lane performs
// exactly the operations of the scalar stage below in the same order, so a caller built without
// fused multiply-add gets the scalar results to the last bit.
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

// Longest chain the kernels take.
inline constexpr int kMaxAllPassStages = 128;

// One stage with coefficient c and k = (1 - c)(1 + c): memory m, x in and out.
[[gnu::always_inline]] inline void AllPassStage(double& m, double c, double k, double& x) {
    const double scaled = k * m;
    const double t = m;
    m = c * t + x;
    x = scaled - c * x;
}

// One sample through `count` (at most kMaxAllPassStages) paired stages, their memories in
// `memory`: x = {left, right} in and out, c = {cL, cR}. Each scaled memory is pinned as computed:
// fused into the chain's subtraction, its multiply would take the place of c x there and put a
// multiply and a multiply-add on the chain instead of one multiply-add.
[[gnu::always_inline]] inline TDoublePair RunAllPassPairs(TDoublePair* memory, int count,
                                                          TDoublePair c, TDoublePair x) {
    const TDoublePair k = (1.0 - c) * (1.0 + c);
    TDoublePair scaled[kMaxAllPassStages];
#pragma GCC unroll 8
    for (int n = 0; n < count; ++n) {
        scaled[n] = k * memory[n];
        asm("" : "+x"(scaled[n]));
    }
#pragma GCC unroll 8
    for (int n = 0; n < count; ++n) {
        const TDoublePair t = memory[n];
        memory[n] = c * t + x;
        x = scaled[n] - c * x;
    }
    return x;
}

// The same on the interleaved pairs.
[[gnu::always_inline]] inline TDoublePair AllPassPairs(double* pairs, int count, TDoublePair c,
                                                       TDoublePair x) {
    return RunAllPassPairs(reinterpret_cast<TDoublePair*>(pairs), count, c, x);
}

// The same for a chain length known when compiling, the memories held by the caller (in
// registers, for short chains).
template <int Count>
[[gnu::always_inline]] inline TDoublePair AllPassPairsFixed(TDoublePair (&memory)[Count],
                                                            TDoublePair c, TDoublePair x) {
    return RunAllPassPairs(memory, Count, c, x);
}

} // namespace brindle
