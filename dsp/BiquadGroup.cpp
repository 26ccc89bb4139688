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

// Four lanes, for two pairs as one vector. Vectors this wide pass by reference only: by value
// they pass differently where the processor has no wide registers.
using TQuad = double __attribute__((vector_size(32)));
using TQuadBits = std::int64_t __attribute__((vector_size(32)));

// Which lanes of v (pairs or quads) flushTiny keeps (all bits set in `keep`) and which it
// flushes to +0 (none): those with |v| >= kFilterTiny are kept, a NaN is flushed (its comparison
// is false).
template <class TValues, class TBits>
[[gnu::always_inline]] inline void keptLanes(const TValues& v, TBits& keep) {
    const TBits magnitude = reinterpret_cast<TBits>(v) & std::numeric_limits<std::int64_t>::max();
    keep = reinterpret_cast<TValues>(magnitude) >= kFilterTiny;
}

// FlushTiny on every lane of v, whose kept lanes are `keep`.
template <class TValues, class TBits>
[[gnu::always_inline]] inline void flushTiny(TValues& v, const TBits& keep) {
    v = reinterpret_cast<TValues>(reinterpret_cast<TBits>(v) & keep);
}

// The recursion carries the product a1 y1 of the flushed output, made from the product of the
// unflushed one, p = a1 y: only where some lane flushed (where the signal has all but died away)
// does a lane's product become a1 (+0) (NaN for an infinite or NaN a1), to the last bit. That is
// a branch the processor predicts, so a step waits for the multiply alone, never for the flush
// test.
template <class TValues, class TBits>
[[gnu::always_inline]] inline void flushProduct(TValues& p, const TBits& keep,
                                                const TValues& a1TimesZero) {
    p = reinterpret_cast<TValues>((reinterpret_cast<TBits>(p) & keep) |
                                  (reinterpret_cast<TBits>(a1TimesZero) & ~keep));
}

template <class TBits> [[gnu::always_inline]] inline bool allKept(const TBits& keep) {
    bool all = true;
    for (std::size_t lane = 0; lane < sizeof keep / sizeof keep[0]; ++lane)
        all = all && keep[lane] != 0;
    return all;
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
// The recursion carries the product a1 y1 itself (flushProduct).
template <int P>
[[gnu::always_inline]] inline void runPairs(TLanePair* pairs, int n) {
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
            TInt64Pair keep[P], kept = {-1, -1};
            for (int p = 0; p < P; ++p) {
                const TLanePair& l = pairs[p];
                const TDoublePair input = {feed[p][0][k], feed[p][1][k]};
                TDoublePair y = (input - coefs[3 * p] * y2[p]) - a1y1[p];
                keptLanes(y, keep[p]);
                kept &= keep[p];
                a1y1[p] = coefs[3 * p + 1] * y;
                flushTiny(y, keep[p]);
                y2[p] = y1[p];
                y1[p] = y;
                l.output[0][first + k] = y1[p][0];
                l.output[1][first + k] = y1[p][1];
            }
            if (!allKept(kept)) [[unlikely]]
                for (int p = 0; p < P; ++p)
                    flushProduct(a1y1[p], keep[p], coefs[3 * p + 2]);
        }
    }
    for (int p = 0; p < P; ++p) {
        pairs[p].y1 = y1[p];
        pairs[p].y2 = y2[p];
    }
}

// Two pairs as one vector of four lanes (lane 2p + l: lane l of pair p), each lane still doing
// its member's step. With only two pairs each step waits for the one before it, and one chain of
// four lanes takes half the operations of two chains of two. The inputs go in sample by sample
// (a member may work in place: its sample is read before its output is written), so the input
// part is made beside the recursion instead of a stretch ahead.

[[gnu::always_inline]] inline void runQuad(TLanePair* pairs, int n) {
    TQuad b0, b1, b2, a1, a2, x1, x2, y1, y2;
    const double* input[4];
    double* output[4];
    for (int q = 0; q < 4; ++q) {
        const TLanePair& l = pairs[q / 2];
        const int lane = q % 2;
        b0[q] = l.b0[lane], b1[q] = l.b1[lane], b2[q] = l.b2[lane];
        a1[q] = l.a1[lane], a2[q] = l.a2[lane];
        x1[q] = l.x1[lane], x2[q] = l.x2[lane], y1[q] = l.y1[lane], y2[q] = l.y2[lane];
        input[q] = l.input[lane];
        output[q] = l.output[lane];
    }
    const TQuad a1Zero = a1 * TQuad{};
    TQuad a1y1 = a1 * y1;
    for (int k = 0; k < n; ++k) {
        const TQuad x = {input[0][k], input[1][k], input[2][k], input[3][k]};
        const TQuad feed = b0 * x + b1 * x1 + b2 * x2;
        x2 = x1;
        x1 = x;
        TQuad y = (feed - a2 * y2) - a1y1;
        TQuadBits keep;
        keptLanes(y, keep);
        a1y1 = a1 * y;
        if (!allKept(keep)) [[unlikely]]
            flushProduct(a1y1, keep, a1Zero);
        flushTiny(y, keep);
        y2 = y1;
        y1 = y;
        for (int q = 0; q < 4; ++q)
            output[q][k] = y1[q];
    }
    for (int q = 0; q < 4; ++q) {
        TLanePair& l = pairs[q / 2];
        const int lane = q % 2;
        l.x1[lane] = x1[q], l.x2[lane] = x2[q], l.y1[lane] = y1[q], l.y2[lane] = y2[q];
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
            // Four-lane vectors where the processor has them; elsewhere they would be taken
            // apart through memory.
            if (kProcessorHasAvx2)
                runQuad(pairs, n);
            else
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
