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
// and s_b - c s_a is known before x arrives; the middle output s_a - c x, which the second memory
// needs, hangs off the chain. Four stages fold the same way into one multiply-add with c^4, so the
// kernel carries one multiply-add per four stages on the chain. This is the stages' arithmetic
// rearranged: the outputs follow the stage below to within rounding, not to the last bit. Each
// group's values prepared off the chain are worked out in the same pass as its chain step, held
// in registers: no buffer of them is written and read back.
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

// Two stages with memories a and b from input in: the chain's output x = joined + c^2 in, the
// memories moved on. first = k a and joined = k b - c first are prepared off the chain and pinned
// as computed: fused into the chain's multiply-add, their own multiply would take the place of
// the chain's there and put a multiply and a multiply-add on the chain instead of one.
[[gnu::always_inline]] inline TDoublePair AllPassTwo(TDoublePair* memory, TDoublePair c,
                                                     TDoublePair k, TDoublePair c2,
                                                     TDoublePair in) {
    const TDoublePair a = memory[0], b = memory[1];
    TDoublePair first = k * a;
    asm("" : "+x"(first));
    TDoublePair joined = k * b - c * first;
    asm("" : "+x"(joined));
    const TDoublePair x = joined + c2 * in;
    const TDoublePair middle = first - c * in;
    memory[0] = c * a + in;
    memory[1] = c * b + middle;
    return x;
}

// Four stages the same way: with s_n = k m_n, the partial sums j2 = s1 - c s0, j3 = s2 - c j2 and
// j4 = s3 - c j3 come before the input; the chain's output is j4 + c^4 in, and the outputs inside
// (s0 - c in, j2 + c^2 in, j3 - c^3 in), which the memories need, hang off it.
[[gnu::always_inline]] inline TDoublePair AllPassFour(TDoublePair* memory, TDoublePair c,
                                                      TDoublePair k, TDoublePair c2,
                                                      TDoublePair c3, TDoublePair c4,
                                                      TDoublePair in) {
    const TDoublePair m0 = memory[0], m1 = memory[1], m2 = memory[2], m3 = memory[3];
    TDoublePair s0 = k * m0;
    asm("" : "+x"(s0));
    TDoublePair j2 = k * m1 - c * s0;
    asm("" : "+x"(j2));
    TDoublePair j3 = k * m2 - c * j2;
    asm("" : "+x"(j3));
    TDoublePair j4 = k * m3 - c * j3;
    asm("" : "+x"(j4));
    const TDoublePair x = j4 + c4 * in;
    memory[0] = c * m0 + in;
    memory[1] = c * m1 + (s0 - c * in);
    memory[2] = c * m2 + (j2 + c2 * in);
    memory[3] = c * m3 + (j3 - c3 * in);
    return x;
}

// One sample through `count` (at most kMaxAllPassStages) paired stages, their memories in
// `memory`: x = {left, right} in and out, c = {cL, cR}. Stages go four at a time as above, then
// two, then an odd last one alone.
[[gnu::always_inline]] inline TDoublePair RunAllPassPairs(TDoublePair* memory, int count,
                                                          TDoublePair c, TDoublePair x) {
    const TDoublePair k = (1.0 - c) * (1.0 + c);
    const TDoublePair c2 = c * c, c3 = c2 * c, c4 = c2 * c2;
    const int fours = count / 4;
#pragma GCC unroll 2
    for (int j = 0; j < fours; ++j)
        x = AllPassFour(memory + 4 * j, c, k, c2, c3, c4, x);
    int done = 4 * fours;
    if (count - done >= 2) {
        x = AllPassTwo(memory + done, c, k, c2, x);
        done += 2;
    }
    if (done < count) {
        const TDoublePair t = memory[done];
        const TDoublePair scaled = k * t;
        memory[done] = c * t + x;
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
