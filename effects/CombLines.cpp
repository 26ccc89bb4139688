#include "effects/CombLines.h"

#include "dsp/CpuClones.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace brindle {

namespace {

// The comb's low-pass, lp = f + (lp - f) damp with f = cell * feedback, is the first-order
// recursion lp[k] = damp lp[k - 1] + u[k] with u = cell * gain, gain = feedback (1 - damp). Its
// input part u needs no earlier output, so four consecutive samples are worked out at once in the
// lanes of one vector (two vectors where the processor has no wider ones): the recursion over the
// four becomes a prefix sum in two steps, within each half and then from the lower half into the
// upper, each a shuffle, a multiply and an add:
//   v = u + (0, d, 0, d) (u1, u0, u3, u2),   w = v + (0, 0, d, d^2) v1,
//   lp = w + (d, d^2, d^3, d^4) lp[k - 1]      (d the damping),
// and each comb's chain from one group of four to the next is one multiply and one add. Within a
// stretch in which no line wraps, every cell is read before this stretch writes it (a line is at
// least as long as the stretch), so the cells of four samples load and store together.
using TQuad = double __attribute__((vector_size(32)));
using TQuadIndex = std::int64_t __attribute__((vector_size(32)));

// The lanes a, b, c, d of v (GCC and clang name their shuffle builtins differently; a macro, as a
// function taking or returning a four-double vector would change the ABI where AVX is off).
#if defined(__clang__)
#define PICK_LANES(v, a, b, c, d) __builtin_shufflevector(v, v, a, b, c, d)
#else
#define PICK_LANES(v, a, b, c, d) __builtin_shuffle(v, TQuadIndex{a, b, c, d})
#endif

// Combs taken together: their chains are independent, so the processor overlaps them.
constexpr int kGroup = 4;

// Four lanes from and to memory. Vectors pass by reference only: their calling convention by
// value differs between the builds with and without wide registers.
void load(TQuad& v, const double* p) {
    std::memcpy(&v, p, sizeof v);
}

void store(double* p, const TQuad& v) {
    std::memcpy(p, &v, sizeof v);
}

// The factors of the prefix sum: pairs (0, d) for the step within each half, (0, 0, d, d^2) for
// the step from the lower half into the upper, and d^1 .. d^4 for the state.
struct TDampPowers {
    double damp;
    TQuad pairs, halves, powers;
    explicit TDampPowers(double d)
        : damp(d), pairs{0.0, d, 0.0, d}, halves{0.0, 0.0, d, d * d}, powers{d, d * d, d * d * d,
                                                                             (d * d) * (d * d)} {}
};

// Up to kGroup combs over one stretch of `length` samples in which none of their lines wraps:
// cells[g] is comb g's first cell, lowpass[g] its low-pass state, gain[g] its input gain. The
// combs' outputs add into out in comb order.
template <int G>
[[gnu::always_inline]] inline void runStretch(double* const* cells, double* lowpass,
                                              const double* gain, const TDampPowers& p,
                                              const double* input, double* out, int length) {
    const TQuad zero = {0.0, 0.0, 0.0, 0.0};
    TQuad state[G]; // each comb's latest low-pass output in every lane
    for (int g = 0; g < G; ++g)
        state[g] = lowpass[g] + zero;
    int k = 0;
    for (; k + 4 <= length; k += 4) {
        TQuad x, sum;
        load(x, input + k);
        load(sum, out + k);
        for (int g = 0; g < G; ++g) {
            TQuad u;
            load(u, cells[g] + k);
            u *= gain[g];
            // (u0, u1 + d u0, u2, u3 + d u2), then the upper half takes d v1 and d^2 v1.
            const TQuad v = u + p.pairs * PICK_LANES(u, 1, 0, 3, 2);
            const TQuad w = v + p.halves * PICK_LANES(v, 1, 1, 1, 1);
            const TQuad lp = w + p.powers * state[g];
            state[g] = PICK_LANES(lp, 3, 3, 3, 3);
            const TQuad written = x + lp;
            store(cells[g] + k, written);
            sum += lp;
        }
        store(out + k, sum);
    }
    const double damp = p.damp;
    double last[G];
    for (int g = 0; g < G; ++g)
        last[g] = state[g][0];
    for (; k < length; ++k) {
        double sum = out[k];
        for (int g = 0; g < G; ++g) {
            last[g] = cells[g][k] * gain[g] + damp * last[g];
            cells[g][k] = input[k] + last[g];
            sum += last[g];
        }
        out[k] = sum;
    }
    for (int g = 0; g < G; ++g)
        lowpass[g] = last[g];
}

// G combs (G <= kGroup) over n samples, in stretches that end where one of their lines wraps.
template <int G>
[[gnu::always_inline]] inline void runGroup(TCombLine* combs, const double* input, double* out,
                                            int n, const TDampPowers& p) {
    double* cells[G];
    double lowpass[G] = {}, gain[G] = {};
    const double open = 1.0 - p.damp;
    for (int g = 0; g < G; ++g) {
        TCombLine& comb = combs[g];
        if (comb.Position < 0 || comb.Position >= comb.Length)
            comb.Position = 0;
        lowpass[g] = comb.Lowpass;
        gain[g] = comb.Feedback * open;
    }
    for (int i = 0; i < n;) {
        int stretch = n - i;
        for (int g = 0; g < G; ++g) {
            stretch = std::min(stretch, combs[g].Length - combs[g].Position);
            cells[g] = combs[g].Line + combs[g].Position;
        }
        runStretch<G>(cells, lowpass, gain, p, input + i, out + i, stretch);
        for (int g = 0; g < G; ++g) {
            TCombLine& comb = combs[g];
            comb.Position += stretch;
            if (comb.Position >= comb.Length)
                comb.Position = 0;
        }
        i += stretch;
    }
    for (int g = 0; g < G; ++g)
        combs[g].Lowpass = lowpass[g];
}

// The last `rest` (< G) combs in one group of their own.
template <int G>
[[gnu::always_inline]] inline void runRest(int rest, TCombLine* combs, const double* input,
                                           double* out, int n, const TDampPowers& p) {
    if constexpr (G > 0) {
        if (rest == G)
            runGroup<G>(combs, input, out, n, p);
        else
            runRest<G - 1>(rest, combs, input, out, n, p);
    }
}

// Groups of kGroup combs, then the rest in one smaller group.
[[gnu::always_inline]] inline void runCombs(TCombLine* combs, int count, const double* input,
                                            double* out, int n, double damp) {
    const TDampPowers p(damp);
    int first = 0;
    for (; first + kGroup <= count; first += kGroup)
        runGroup<kGroup>(combs + first, input, out, n, p);
    runRest<kGroup - 1>(count - first, combs + first, input, out, n, p);
}

} // namespace

// Built also for processors with wider vectors and fused multiply-add (x86-64-v3: four lanes in
// one register, each multiply-add of the prefix sum one instruction). The two builds differ in
// the last bits; a processor always runs the same one, so its results repeat exactly.
BRINDLE_CLONES("arch=x86-64-v3", "default")
void RunCombLines(TCombLine* combs, int count, const double* input, double* out, int n,
                  double damp) {
    runCombs(combs, count, input, out, n, damp);
}

BRINDLE_CLONES("arch=x86-64-v3", "default")
void RunCombLinePairs(TCombLine* left, TCombLine* right, int count, const double* input,
                      double* outLeft, double* outRight, int n, double damp) {
    runCombs(left, count, input, outLeft, n, damp);
    runCombs(right, count, input, outRight, n, damp);
}

} // namespace brindle
