#include "dsp/BiquadGroup.h"

#include "dsp/CpuClones.h"
#include "dsp/VectorTypes.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace brindle {

namespace {

constexpr int kMaxPairs = 4; // eight members: enough chains in flight to hide their latency
constexpr int kStretch = 64; // samples whose input part is worked out ahead

// One lane pair: coefficients and state of two members (or one member twice, the second lane's
// result discarded), with their buffers.
struct TLanePair {
    TDoublePair b0, b1, b2, a1, a2;
    TDoublePair x1, x2, y1, y2;
    const double* input[2];
    double* output[2];
};

// Which lanes of v flushTiny keeps (all bits set) and which it flushes to +0 (none): those with
// |v| >= kFilterTiny are kept, a NaN is flushed (its comparison is false).
inline TInt64Pair keptLanes(TDoublePair v) {
    const std::int64_t magnitudeBits = std::numeric_limits<std::int64_t>::max();
    const TDoublePair magnitude = reinterpret_cast<TDoublePair>(
        reinterpret_cast<TInt64Pair>(v) & TInt64Pair{magnitudeBits, magnitudeBits});
    return magnitude >= TDoublePair{kFilterTiny, kFilterTiny};
}

// FlushTiny on both lanes, whose kept lanes are `keep`.
inline TDoublePair flushTiny(TDoublePair v, TInt64Pair keep) {
    return reinterpret_cast<TDoublePair>(reinterpret_cast<TInt64Pair>(v) & keep);
}

// a v where the lane is kept, else a (+0), worked out beside the test that decides it:
// a flushTiny(v) to the last bit, the NaN that an infinite or NaN a makes of +0 included.
inline TDoublePair productOfKept(TDoublePair a, TDoublePair v, TInt64Pair keep,
                                 TDoublePair aTimesZero) {
    const TInt64Pair product = reinterpret_cast<TInt64Pair>(a * v);
    const TInt64Pair zero = reinterpret_cast<TInt64Pair>(aTimesZero);
    return reinterpret_cast<TDoublePair>((product & keep) | (zero & ~keep));
}

// One lane's input part, (b0 x + b1 x1) + b2 x2, over `length` samples of x: x1 and x2 are the
// two inputs before the first. It needs no output, so it runs along the samples in vectors.
[[gnu::always_inline]] inline void laneFeed(double b0, double b1, double b2, double x1, double x2,
                                            const double* __restrict x, double* __restrict feed,
                                            int length) {
    if (length > 0)
        feed[0] = b0 * x[0] + b1 * x1 + b2 * x2;
    if (length > 1)
        feed[1] = b0 * x[1] + b1 * x[0] + b2 * x1;
    for (int k = 2; k < length; ++k)
        feed[k] = b0 * x[k] + b1 * x[k - 1] + b2 * x[k - 2];
}

// The step's expression, (((b0 x + b1 x1) + b2 x2) - a2 y2) - a1 y1, evaluates its input part
// first; that part needs no output, so it is worked out for a stretch of samples ahead, lane by
// lane, leaving the recursion loop only the output terms to carry and far fewer registers to
// hold. Every input of the stretch is read before the recursion writes an output in place.
// With few pairs in flight each step waits for the one before it, and the recursion carries
// the product a1 y1 itself (productOfKept): the flush test of an output then runs beside its
// product instead of before it, and a step waits for a compare less. With more pairs the
// steps of the others fill that wait, and the fewer operations of the plain step pay more.
template <int P>
[[gnu::always_inline]] inline void runPairs(TLanePair* pairs, int n) {
    constexpr bool kCarryProduct = P <= 2;
    alignas(32) double feed[P][2][kStretch];
    TDoublePair y1[P], y2[P], a1y1[P];
    // Per pair: a2, a1, and a1 times +0 (the product of a flushed output).
    alignas(16) TDoublePair a[3 * P];
    for (int p = 0; p < P; ++p) {
        y1[p] = pairs[p].y1;
        y2[p] = pairs[p].y2;
        a1y1[p] = pairs[p].a1 * y1[p];
        a[3 * p] = pairs[p].a2;
        a[3 * p + 1] = pairs[p].a1;
        a[3 * p + 2] = pairs[p].a1 * TDoublePair{0.0, 0.0};
    }
    for (int first = 0; first < n; first += kStretch) {
        const int length = std::min(n - first, kStretch);
        for (int p = 0; p < P; ++p) {
            TLanePair& l = pairs[p];
            for (int lane = 0; lane < 2; ++lane) {
                const double* x = l.input[lane] + first;
                laneFeed(l.b0[lane], l.b1[lane], l.b2[lane], l.x1[lane], l.x2[lane], x,
                         feed[p][lane], length);
                l.x2[lane] = length > 1 ? x[length - 2] : l.x1[lane];
                l.x1[lane] = x[length - 1];
            }
        }
        for (int k = 0; k < length; ++k) {
            // The coefficients are read from memory on every sample: hoisted into registers
            // they would push the output states onto the stack, and a state's store and reload
            // would lengthen every recursion step.
            const TDoublePair* coefs = a;
            asm("" : "+r"(coefs));
            for (int p = 0; p < P; ++p) {
                const TLanePair& l = pairs[p];
                const TDoublePair input = {feed[p][0][k], feed[p][1][k]};
                const TDoublePair y =
                    (input - coefs[3 * p] * y2[p]) -
                    (kCarryProduct ? a1y1[p] : coefs[3 * p + 1] * y1[p]);
                const TInt64Pair keep = keptLanes(y);
                if constexpr (kCarryProduct)
                    a1y1[p] = productOfKept(coefs[3 * p + 1], y, keep, coefs[3 * p + 2]);
                y2[p] = y1[p];
                y1[p] = flushTiny(y, keep);
                l.output[0][first + k] = y1[p][0];
                l.output[1][first + k] = y1[p][1];
            }
        }
    }
    for (int p = 0; p < P; ++p) {
        pairs[p].y1 = y1[p];
        pairs[p].y2 = y2[p];
    }
}

void loadLane(TLanePair& pair, int lane, const TBiquadMember& member, const double* input,
              double* output) {
    const TBiquadKernel::TCoefs& c = member.Coefs;
    const TBiquadKernel::TState& s = member.State;
    pair.b0[lane] = c.b0;
    pair.b1[lane] = c.b1;
    pair.b2[lane] = c.b2;
    pair.a1[lane] = c.a1;
    pair.a2[lane] = c.a2;
    pair.x1[lane] = s.x1;
    pair.x2[lane] = s.x2;
    pair.y1[lane] = s.y1;
    pair.y2[lane] = s.y2;
    pair.input[lane] = input;
    pair.output[lane] = output;
}

void storeLane(const TLanePair& pair, int lane, TBiquadMember& member, int n) {
    member.State = {pair.x1[lane], pair.x2[lane], pair.y1[lane], pair.y2[lane]};
    if (n > 0) {
        member.In = pair.x1[lane]; // the last input
        member.Out = pair.y1[lane];
    }
    member.GuardState(); // as the member's own ProcessBlock ends
}

} // namespace

// Built also for processors with AVX2 (three-operand forms, fewer moves; never fused, so both
// builds give the same results).
BRINDLE_CLONES("avx2", "default") void
RunBiquadGroup(TBiquadMember* const* members, const double* const* inputs, double* const* outputs,
               int count, int n) noexcept {
    for (int first = 0; first < count; first += 2 * kMaxPairs) {
        const int size = std::min(count - first, 2 * kMaxPairs);
        const int pairCount = (size + 1) / 2;
        TLanePair pairs[kMaxPairs];
        for (int g = 0; g < 2 * pairCount; ++g) {
            // An odd member out fills the last pair's second lane with itself again: the same
            // operations on the same values, written to the same place.
            const int k = first + std::min(g, size - 1);
            loadLane(pairs[g / 2], g % 2, *members[k], inputs[k], outputs[k]);
        }
        switch (pairCount) {
        case 4:
            runPairs<4>(pairs, n);
            break;
        case 3:
            runPairs<3>(pairs, n);
            break;
        case 2:
            runPairs<2>(pairs, n);
            break;
        default:
            runPairs<1>(pairs, n);
            break;
        }
        for (int g = 0; g < size; ++g)
            storeLane(pairs[g / 2], g % 2, *members[first + g], n);
    }
}

} // namespace brindle
