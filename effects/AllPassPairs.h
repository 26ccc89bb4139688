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
// Two stages in a row (a, then b) fold further: x'' = s_b - c (s_a - c x) = (s_b - c s_a) + c^2 x,
// and s_b - c s_a is known before x arrives. So the paired kernel carries one multiply-add per two
// stages on the chain; the middle output s_a - c x, which the first memory's partner needs, hangs
// off it. This is the stages' arithmetic rearranged: the outputs follow the stage below to within
// rounding, not to the last bit.
//
// The left and the right chain do not depend on each other within a sample, so their common
// stages run as pairs in one two-lane vector: lane 0 left, lane 1 right.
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
// `memory`: x = {left, right} in and out, c = {cL, cR}. Stages go two at a time as above; an odd
// last stage goes alone. The values prepared off the chain are pinned as computed: fused into the
// chain's multiply-add, their own multiply would take the place of the chain's there and put a
// multiply and a multiply-add on the chain instead of one multiply-add.
[[gnu::always_inline]] inline TDoublePair RunAllPassPairs(TDoublePair* memory, int count,
                                                          TDoublePair c, TDoublePair x) {
    const TDoublePair k = (1.0 - c) * (1.0 + c);
    const TDoublePair c2 = c * c;
    const int twos = count / 2;
    TDoublePair first[kMaxAllPassStages / 2], joined[kMaxAllPassStages / 2];
#pragma GCC unroll 4
    for (int j = 0; j < twos; ++j) {
        first[j] = k * memory[2 * j];
        asm("" : "+x"(first[j]));
        const TDoublePair second = k * memory[2 * j + 1];
        joined[j] = second - c * first[j];
        asm("" : "+x"(joined[j]));
    }
#pragma GCC unroll 4
    for (int j = 0; j < twos; ++j) {
        const TDoublePair in = x;
        x = joined[j] + c2 * in;
        const TDoublePair middle = first[j] - c * in;
        memory[2 * j] = c * memory[2 * j] + in;
        memory[2 * j + 1] = c * memory[2 * j + 1] + middle;
    }
    if (count % 2 != 0) {
        const TDoublePair t = memory[count - 1];
        const TDoublePair scaled = k * t;
        memory[count - 1] = c * t + x;
        x = scaled - c * x;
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
