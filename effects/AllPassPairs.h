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
// On processors with fused multiply-add (and so with vectors of four lanes), long chains go eight
// stages at a time: two groups of four side by side in vectors of four lanes (left and right of
// the first group's stage, then of the second's). What is prepared off the chain and the
// memories' updates, which bound a long chain, then take one operation for both groups; the chain
// itself still takes one multiply-add per four stages. Elsewhere such vectors would be taken
// apart through memory, and the chains go four stages at a time.
//
// The pairs live interleaved (left, right, left, right ...) in a block-local buffer: LoadPairs at
// the start of a block, StorePairs at its end. Within each whole eight stages the pairs are
// ordered by their place in the groups (stage n of the first group, then stage n of the second,
// for n = 0 .. 3), so that each vector of four lanes is one piece of memory.

#include "dsp/CpuClones.h"
#include "dsp/VectorTypes.h"

namespace brindle {

// Stages that go eight at a time at the start of a chain of `count` stages.
inline int AllPassEightsOf(int count) {
    return kProcessorHasFma ? count / 8 * 8 : 0;
}

// Where the pair of stage n of a chain of `count` stages lies among the pairs.
inline int PairPlace(int n, int count) {
    if (n >= AllPassEightsOf(count))
        return n;
    const int inEight = n % 8;
    return n - inEight + 2 * (inEight % 4) + inEight / 4;
}

// The pair of stage n is {stateL[n], stateR[n]} for n < count; pairs 16-byte aligned.
inline void LoadPairs(const double* stateL, const double* stateR, int count, double* pairs) {
    for (int n = 0; n < count; ++n) {
        const int place = PairPlace(n, count);
        pairs[2 * place] = stateL[n];
        pairs[2 * place + 1] = stateR[n];
    }
}

inline void StorePairs(const double* pairs, int count, double* stateL, double* stateR) {
    for (int n = 0; n < count; ++n) {
        const int place = PairPlace(n, count);
        stateL[n] = pairs[2 * place];
        stateR[n] = pairs[2 * place + 1];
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

// Four lanes: the pairs of two groups of four stages side by side, in registers and as stored
// among the pairs. Vectors this wide pass by reference only: by value their calling convention
// differs with the processor's registers.
using TPairOfPairs = double __attribute__((vector_size(32)));
using TStoredPairOfPairs = double __attribute__((vector_size(32), aligned(16), may_alias));

// The factors of AllPassFour for both groups, each pair twice.
struct TEightFactors {
    TPairOfPairs c, k, c2, c3;
};

// Eight stages as two groups of four (AllPassFour each), memory holding the pairs as LoadPairs
// orders them: everything off the chain for both groups at once; on the chain the first group's
// multiply-add, then the second's.
[[gnu::always_inline]] inline TDoublePair AllPassEight(TDoublePair* memory, const TEightFactors& f,
                                                       TDoublePair c4, TDoublePair in) {
    auto* stored = reinterpret_cast<TStoredPairOfPairs*>(memory);
    const TPairOfPairs m0 = stored[0], m1 = stored[1], m2 = stored[2], m3 = stored[3];
    const TPairOfPairs s0 = f.k * m0;
    const TPairOfPairs j2 = f.k * m1 - f.c * s0;
    const TPairOfPairs j3 = f.k * m2 - f.c * j2;
    const TPairOfPairs j4 = f.k * m3 - f.c * j3;
    const TDoublePair middle = __builtin_shufflevector(j4, j4, 0, 1) + c4 * in;
    const TDoublePair x = __builtin_shufflevector(j4, j4, 2, 3) + c4 * middle;
    const TPairOfPairs inputs = __builtin_shufflevector(in, middle, 0, 1, 2, 3);
    stored[0] = f.c * m0 + inputs;
    stored[1] = f.c * m1 + (s0 - f.c * inputs);
    stored[2] = f.c * m2 + (j2 + f.c2 * inputs);
    stored[3] = f.c * m3 + (j3 - f.c3 * inputs);
    return x;
}

// One sample through `count` (at most kMaxAllPassStages) paired stages, their memories in
// `memory` (ordered as LoadPairs orders them): x = {left, right} in and out, c = {cL, cR}. Stages
// go eight at a time, then four, then two, then an odd last one alone.
[[gnu::always_inline]] inline TDoublePair RunAllPassPairs(TDoublePair* memory, int count,
                                                          TDoublePair c, TDoublePair x) {
    const TDoublePair k = (1.0 - c) * (1.0 + c);
    const TDoublePair c2 = c * c, c3 = c2 * c, c4 = c2 * c2;
    const int eights = AllPassEightsOf(count) / 8;
    if (eights > 0) {
        const TEightFactors f{__builtin_shufflevector(c, c, 0, 1, 0, 1),
                              __builtin_shufflevector(k, k, 0, 1, 0, 1),
                              __builtin_shufflevector(c2, c2, 0, 1, 0, 1),
                              __builtin_shufflevector(c3, c3, 0, 1, 0, 1)};
        for (int j = 0; j < eights; ++j)
            x = AllPassEight(memory + 8 * j, f, c4, x);
    }
    int done = 8 * eights;
    if (count - done >= 4) {
        x = AllPassFour(memory + done, c, k, c2, c3, c4, x);
        done += 4;
    }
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
