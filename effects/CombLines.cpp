#include "effects/CombLines.h"

#include "dsp/CpuClones.h"
#include "dsp/VectorTypes.h"

#include <algorithm>
#include <type_traits>

namespace brindle {

namespace {

// Up to G combs run together, sample by sample: their low-pass recursions are independent, so
// the processor overlaps them instead of waiting on one chain at a time. Within a stretch in
// which no line wraps, every comb's cell is a plain pointer that moves on by one.
//
// With C = 2 the left and the right channel's combs of the same index run side by side in the
// two lanes of one vector (lane 0 left, lane 1 right). Each lane performs exactly the scalar
// operations in the scalar order, without fused multiply-add, so the results are the scalar
// results to the last bit, with half the arithmetic instructions.
template <int C> using TLanes = std::conditional_t<C == 1, double, TDoublePair>;

template <int C> TLanes<C> gather(double* const* cells, int k) {
    if constexpr (C == 1)
        return cells[0][k];
    else
        return TDoublePair{cells[0][k], cells[1][k]};
}

template <int C> void scatter(double* const* cells, int k, TLanes<C> value) {
    if constexpr (C == 1) {
        cells[0][k] = value;
    } else {
        cells[0][k] = value[0];
        cells[1][k] = value[1];
    }
}

template <int C> double lane(TLanes<C> value, int c) {
    if constexpr (C == 1)
        return value;
    else
        return value[c];
}

// Comb g's field of every channel, one lane each.
template <int C> TLanes<C> fromCombs(TCombLine* const* channels, int g, double TCombLine::*field) {
    if constexpr (C == 1)
        return channels[0][g].*field;
    else
        return TDoublePair{channels[0][g].*field, channels[1][g].*field};
}

// channels[c] points to G combs of channel c; out[c] is that channel's output. This kernel and
// the two below are forced inline: each clone of the entry points then carries its own build.
template <int C, int G>
[[gnu::always_inline]] inline void runGroup(TCombLine* const* channels, const double* input,
                                            double* const* out, int n, double damp) {
    using T = TLanes<C>;
    T lowpass[G], feedback[G];
    for (int g = 0; g < G; ++g) {
        lowpass[g] = fromCombs<C>(channels, g, &TCombLine::Lowpass);
        feedback[g] = fromCombs<C>(channels, g, &TCombLine::Feedback);
        for (int c = 0; c < C; ++c) {
            TCombLine& comb = channels[c][g];
            if (comb.Position < 0 || comb.Position >= comb.Length)
                comb.Position = 0;
        }
    }
    for (int i = 0; i < n;) {
        int stretch = n - i;
        double* cells[G][C];
        double* outs[C];
        for (int c = 0; c < C; ++c) {
            for (int g = 0; g < G; ++g) {
                const TCombLine& comb = channels[c][g];
                stretch = std::min(stretch, comb.Length - comb.Position);
                cells[g][c] = comb.Line + comb.Position;
            }
            outs[c] = out[c] + i;
        }
        for (int k = 0; k < stretch; ++k) {
            const double x = input[i + k];
            T sum = gather<C>(outs, k);
            for (int g = 0; g < G; ++g) {
                const T f = gather<C>(cells[g], k) * feedback[g];
                lowpass[g] = f + (lowpass[g] - f) * damp;
                scatter<C>(cells[g], k, x + lowpass[g]);
                sum += lowpass[g];
            }
            scatter<C>(outs, k, sum);
        }
        for (int c = 0; c < C; ++c) {
            for (int g = 0; g < G; ++g) {
                TCombLine& comb = channels[c][g];
                comb.Position += stretch;
                if (comb.Position >= comb.Length)
                    comb.Position = 0;
            }
        }
        i += stretch;
    }
    for (int g = 0; g < G; ++g)
        for (int c = 0; c < C; ++c)
            channels[c][g].Lowpass = lane<C>(lowpass[g], c);
}

// The last `rest` (< G) combs of each channel in one group of their own.
template <int C, int G>
[[gnu::always_inline]] inline void runRest(int rest, TCombLine* const* channels,
                                           const double* input, double* const* out, int n,
                                           double damp) {
    if constexpr (G > 0) {
        if (rest == G)
            runGroup<C, G>(channels, input, out, n, damp);
        else
            runRest<C, G - 1>(rest, channels, input, out, n, damp);
    }
}

// Groups of kGroup combs per channel, then the rest in one smaller group.
template <int C>
[[gnu::always_inline]] inline void runCombs(TCombLine* const* channels, int count,
                                            const double* input, double* const* out, int n,
                                            double damp) {
    constexpr int kGroup = 4;
    TCombLine* group[C];
    const auto at = [&](int first) {
        for (int c = 0; c < C; ++c)
            group[c] = channels[c] + first;
        return group;
    };
    int first = 0;
    for (; first + kGroup <= count; first += kGroup)
        runGroup<C, kGroup>(at(first), input, out, n, damp);
    runRest<C, kGroup - 1>(count - first, at(first), input, out, n, damp);
}

} // namespace

void RunCombLines(TCombLine* combs, int count, const double* input, double* out, int n,
                  double damp) {
    TCombLine* const channels[1] = {combs};
    double* const outs[1] = {out};
    runCombs<1>(channels, count, input, outs, n, damp);
}

// Built also for processors with wider vectors (three-operand forms, fewer moves); never fused.
BRINDLE_CLONES("avx2", "default") void
RunCombLinePairs(TCombLine* left, TCombLine* right, int count, const double* input, double* outLeft,
                 double* outRight, int n, double damp) {
    TCombLine* const channels[2] = {left, right};
    double* const outs[2] = {outLeft, outRight};
    runCombs<2>(channels, count, input, outs, n, damp);
}

} // namespace brindle
