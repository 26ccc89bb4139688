#include "effects/Chorus.h"

#include "dsp/CpuClones.h"
#include "effects/EffectMath.h"
#include "effects/FeedbackLimit.h"

#include <algorithm>
#include <cmath>
#include <immintrin.h>
#include <limits>

namespace brindle {

namespace {

constexpr int kLineMs = 1050; // each line holds a little over one second

// A tap of a line of `length` entries whose entry `pos` is the next to be written, read at r
// samples, any real r: r is brought into 0 .. length, then linearly interpolated between entry
// floor(r) and the next one around the line. A tap delay longer than the line wraps round it;
// NaN reads entry 0. The entries are kept in a ring over the whole memory (`ringLength` cells,
// the next to be written at `write`) and found there by their age, so the line's length only
// decides which entries a tap reads: a length change moves no sample, and a tap within both the
// old and the new length reads on without a jump.
[[gnu::always_inline]] inline double readTap(const double* ring, std::int32_t ringLength,
                                             std::int32_t write, std::int32_t length,
                                             std::int32_t pos, double r) {
    if (r < 0.0)
        r += length;
    if (!(r >= 0.0 && r < length)) [[unlikely]] {
        r -= std::floor(r / length) * length;
        if (!(r >= 0.0 && r < length))
            r = 0.0;
    }
    const std::int32_t a = std::int32_t(r);
    // Entry a was written ageA samples ago, 1 .. length; the entry after it one sample later,
    // except that the entry after the newest is the oldest.
    std::int32_t ageA = pos - a;
    if (ageA <= 0)
        ageA += length;
    const std::int32_t ageB = ageA == 1 ? length : ageA - 1;
    std::int32_t cellA = write - ageA, cellB = write - ageB;
    if (cellA < 0)
        cellA += ringLength;
    if (cellB < 0)
        cellB += ringLength;
    return ring[cellA] + (ring[cellB] - ring[cellA]) * (r - a);
}

// Line length in samples for a length in ms: at least one sample, at most the buffer less one.
std::int32_t lineSamples(double samples, std::int32_t bufferLength) {
    return std::clamp(nearestInt(samples), 1, std::max(bufferLength - 1, 1));
}

// Base tap delay in samples, cut below the line length.
double sizeSamples(double samples, std::int32_t lineLength) {
    const double size = nearestInt(samples);
    return lineLength <= size + 1.0 ? lineLength - 1 : size;
}

// The base delay one block later, gliding from `now` toward `size` over m samples as the delay
// unit's lines move.
double followSize(double now, double size, int m) {
    return glideToward(now, size, kGlideFollowPerMs, kGlideMostPerSample * m);
}

// Single precision as stored; values beyond its range saturate, NaN stays NaN.
float toFloat(double value) {
    constexpr double kMax = std::numeric_limits<float>::max();
    return float(std::isnan(value) ? value : std::clamp(value, -kMax, kMax));
}

// One block's loop gains: feedback ramps (left, right), cross-feed ramps (right into the left
// line, left into the right line) and the output stage.
struct TChorusLoop {
    TDSPStereoEffect::TRampPair Feedback, Cross;
    TDSPStereoEffect::TBlockGains Out;
};

// Where the lines stand within a block (the unit's PosL, PosR and WritePos), kept out of the
// unit so that the compiler holds them in registers across the line writes.
struct TLinePositions {
    std::int32_t L, R, Write;
};

// Sample j after its taps (wet: left, right): the wet signals fed back into the lines, the lines
// written, the output mixed and every ring moved on. Both channels run side by side, each lane
// doing its channel's arithmetic.
[[gnu::always_inline]] inline void finishSample(const TDSPXChorus& c, TLinePositions& at,
                                                double* Left, double* Right, int j, TDoublePair wet,
                                                const TChorusLoop& loop) {
    const TDoublePair dry{Left[j], Right[j]};
    const TDoublePair in = dry * c.InputVolume + DenormalNoise[j];
    const TDoublePair w = wet * loop.Feedback.At(j) + in;
    const TDoublePair other{w[1], w[0]};
    const TDoublePair written = saturateLoop(w + other * loop.Cross.At(j));
    c.LineL[at.Write] = written[0];
    c.LineR[at.Write] = written[1];
    const TDSPStereoEffect::TBlockGains& gains = loop.Out;
    const TDoublePair out =
        gains.DryNegligible ? wet * gains.Wet(j) : wet * gains.Wet(j) + dry * gains.Dry(j);
    Left[j] = out[0];
    Right[j] = out[1];
    at.L = advanceRing(at.L, c.LineLengthL);
    at.R = advanceRing(at.R, c.LineLengthR);
    at.Write = advanceRing(at.Write, c.BufferLength);
}

// Samples From .. MsLength of a block, the taps one at a time. delay: the taps' delays before
// sample From, moved on by step each sample.
void runSamples(TDSPXChorus& c, double* Left, double* Right, double* delay, const double* step,
                const TChorusLoop& loop, int From) noexcept {
    TLinePositions at{c.PosL, c.PosR, c.WritePos};
    for (int j = From; j < c.RateInfo->MsLength; ++j) {
        for (int i = 0; i < 4; ++i)
            delay[i] += step[i];
        const double wetL =
            (readTap(c.LineL, c.BufferLength, at.Write, c.LineLengthL, at.L, at.L - delay[0]) +
             readTap(c.LineL, c.BufferLength, at.Write, c.LineLengthL, at.L, at.L - delay[1])) *
            0.5;
        const double wetR =
            (readTap(c.LineR, c.BufferLength, at.Write, c.LineLengthR, at.R, at.R - delay[2]) +
             readTap(c.LineR, c.BufferLength, at.Write, c.LineLengthR, at.R, at.R - delay[3])) *
            0.5;
        finishSample(c, at, Left, Right, j, TDoublePair{wetL, wetR}, loop);
    }
    c.PosL = at.L;
    c.PosR = at.R;
    c.WritePos = at.Write;
}

// What the side-by-side taps of a block share: the lines' lengths per lane (tap 1 left, tap 2
// left, tap 1 right, tap 2 right), the ring's length, and the right line's offset from the left
// line's base (the right line follows the left one in memory, so one gather base reaches both).
struct TTapLanes {
    __m128i Lengths, Ring, RightLanes;
    __m256d LengthsD;
    const double* Base;
};

[[gnu::target("avx2")]] inline TTapLanes tapLanes(const TDSPXChorus& c) {
    TTapLanes t;
    t.Lengths = _mm_setr_epi32(c.LineLengthL, c.LineLengthL, c.LineLengthR, c.LineLengthR);
    t.LengthsD = _mm256_cvtepi32_pd(t.Lengths);
    t.Ring = _mm_set1_epi32(c.BufferLength);
    const auto right = std::int32_t(c.LineR - c.LineL);
    t.RightLanes = _mm_setr_epi32(0, 0, right, right);
    t.Base = c.LineL;
    return t;
}

// Where four lanes of taps read, each lane running readTap's operations in its order: the cell
// of the older of the two entries it interpolates between (`CellA`), that entry's age and the
// fraction of the way to the younger one. The lines stand at `pos` and the ring at `write` (per
// lane), the lines hold `lengths` entries (per lane) and the ring `ring`. False when some lane
// falls outside the plain range (a delay beyond the line, NaN), or, with CheckAge, reads an entry
// younger than its lane of minAge.
struct TTapReads {
    __m256d Fraction;
    __m128i AgeA, CellA;
};

template <bool CheckAge>
[[gnu::target("avx2"), gnu::always_inline]] inline bool
tapReads(__m128i pos, __m128i write, __m256d delays, __m128i lengths, __m256d lengthsD,
         __m128i ring, __m128i minAge, TTapReads& reads) {
    const __m256d zero = _mm256_setzero_pd();
    __m256d r = _mm256_sub_pd(_mm256_cvtepi32_pd(pos), delays);
    r = _mm256_add_pd(r, _mm256_and_pd(_mm256_cmp_pd(r, zero, _CMP_LT_OQ), lengthsD));
    const __m256d inside =
        _mm256_and_pd(_mm256_cmp_pd(r, zero, _CMP_GE_OQ), _mm256_cmp_pd(r, lengthsD, _CMP_LT_OQ));
    if (_mm256_movemask_pd(inside) != 0xF) [[unlikely]]
        return false;
    const __m128i a = _mm256_cvttpd_epi32(r);
    reads.Fraction = _mm256_sub_pd(r, _mm256_cvtepi32_pd(a));
    __m128i ageA = _mm_sub_epi32(pos, a);
    ageA = _mm_add_epi32(ageA, _mm_and_si128(_mm_cmplt_epi32(ageA, _mm_set1_epi32(1)), lengths));
    if constexpr (CheckAge) {
        const __m128i young = _mm_cmplt_epi32(ageA, minAge);
        if (!_mm_testz_si128(young, young)) [[unlikely]]
            return false;
    }
    __m128i cellA = _mm_sub_epi32(write, ageA);
    cellA = _mm_add_epi32(cellA, _mm_and_si128(_mm_cmplt_epi32(cellA, _mm_setzero_si128()), ring));
    reads.AgeA = ageA;
    reads.CellA = cellA;
    return true;
}

// The ring's cell after each lane's: where the entry one sample younger lies when no entry read
// is younger than 2 samples.
[[gnu::target("avx2"), gnu::always_inline]] inline __m128i nextCells(__m128i cells, __m128i ring) {
    const __m128i next = _mm_add_epi32(cells, _mm_set1_epi32(1));
    return _mm_sub_epi32(next, _mm_and_si128(_mm_cmpeq_epi32(next, ring), ring));
}

// The four taps of one sample at delays `delays`, the lines standing at `pos` (per lane) and the
// ring at `write` (in every lane), side by side in one 4-lane vector (tapReads), so the results
// are readTap's to the last bit; the two taps of each line summed and halved in `wet` (left,
// right). False when tapReads is (with Ahead, an entry younger than MinAge samples counting);
// `wet` is then not set.
template <bool Ahead>
[[gnu::target("avx2"), gnu::always_inline]] inline bool
readTaps(const TTapLanes& t, __m128i pos, __m128i write, __m256d delays, std::int32_t MinAge,
         TDoublePair& wet) {
    TTapReads reads;
    if (!tapReads<Ahead>(pos, write, delays, t.Lengths, t.LengthsD, t.Ring,
                         _mm_set1_epi32(MinAge), reads))
        return false;
    __m128i cellB;
    if constexpr (Ahead) {
        // Every age is 2 at least here.
        cellB = nextCells(reads.CellA, t.Ring);
    } else {
        const __m128i one = _mm_set1_epi32(1);
        const __m128i ageB = _mm_blendv_epi8(_mm_sub_epi32(reads.AgeA, one), t.Lengths,
                                             _mm_cmpeq_epi32(reads.AgeA, one));
        cellB = _mm_sub_epi32(write, ageB);
        cellB =
            _mm_add_epi32(cellB, _mm_and_si128(_mm_cmplt_epi32(cellB, _mm_setzero_si128()), t.Ring));
    }
    const __m256d zero = _mm256_setzero_pd();
    const __m256d every = _mm256_castsi256_pd(_mm256_set1_epi64x(-1)); // gather every lane
    const __m256d valueA = _mm256_mask_i32gather_pd(
        zero, t.Base, _mm_add_epi32(reads.CellA, t.RightLanes), every, 8);
    const __m256d valueB =
        _mm256_mask_i32gather_pd(zero, t.Base, _mm_add_epi32(cellB, t.RightLanes), every, 8);
    const __m256d taps =
        _mm256_add_pd(valueA, _mm256_mul_pd(_mm256_sub_pd(valueB, valueA), reads.Fraction));
    const __m128d pairs = _mm_hadd_pd(_mm256_castpd256_pd128(taps), _mm256_extractf128_pd(taps, 1));
    wet = TDoublePair(_mm_mul_pd(pairs, _mm_set1_pd(0.5)));
    return true;
}

// The longest block whose taps are read ahead (a millisecond at 384 kHz).
constexpr int kMostTapsAhead = 384;

// Whether every tap of the block is likely to read entries older than the block: the delays ramp
// from their start to their end, and a delay d reads entries about d samples old. Only a guess,
// which saves reading ahead in vain; tapsAhead checks every entry.
bool tapsLookFarBack(const TDSPXChorus& c, const double* delay, const double* step) {
    const int m = c.RateInfo->MsLength;
    if (m > kMostTapsAhead)
        return false;
    for (int i = 0; i < 4; ++i) {
        const double end = delay[i] + m * step[i];
        if (!(std::min(delay[i], end) > m + 2.0 && std::max(delay[i], end) < c.BufferLength))
            return false;
    }
    return true;
}

// The four lanes of one tap over four consecutive samples: where its line stands (`pos`), the
// ring's cells to be written (`write`), the tap's delays, and the youngest age each sample may
// read (`minAge`), through tapReads, so the reads are readTaps' to the last bit. Where the four
// samples read consecutive cells that do not wrap round the ring (nearly always: a tap's delay
// moves by far less than a sample per sample), they come from two plain loads instead of two
// gathers. False when tapReads is; `tap` is then not set.
[[gnu::target("avx2"), gnu::always_inline]] inline bool
readTapRun(const double* line, __m128i length, __m256d lengthD, __m128i ring, __m128i pos,
           __m128i write, __m256d delays, __m128i minAge, __m256d& tap) {
    TTapReads reads;
    if (!tapReads<true>(pos, write, delays, length, lengthD, ring, minAge, reads))
        return false;
    // Every age is 2 at least: entry b lies in the ring's next cell.
    const std::int32_t first = _mm_cvtsi128_si32(reads.CellA);
    const __m128i run = _mm_add_epi32(_mm_set1_epi32(first), _mm_setr_epi32(0, 1, 2, 3));
    __m256d valueA, valueB;
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(reads.CellA, run)) == 0xFFFF &&
        first + 4 < _mm_cvtsi128_si32(ring)) [[likely]] {
        valueA = _mm256_loadu_pd(line + first);
        valueB = _mm256_loadu_pd(line + first + 1);
    } else {
        const __m256d zero = _mm256_setzero_pd();
        const __m256d every = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
        valueA = _mm256_mask_i32gather_pd(zero, line, reads.CellA, every, 8);
        valueB = _mm256_mask_i32gather_pd(zero, line, nextCells(reads.CellA, ring), every, 8);
    }
    tap = _mm256_add_pd(valueA, _mm256_mul_pd(_mm256_sub_pd(valueB, valueA), reads.Fraction));
    return true;
}

// Lanes p, p + 1, p + 2, p + 3 of a ring of `length` (at least 4) entries, each back to the ring's
// start past its end, as advanceRing moves a position on.
[[gnu::target("avx2"), gnu::always_inline]] inline __m128i ringLanes(std::int32_t p,
                                                                     __m128i length) {
    const __m128i lanes = _mm_add_epi32(_mm_set1_epi32(p), _mm_setr_epi32(0, 1, 2, 3));
    return _mm_sub_epi32(lanes, _mm_andnot_si128(_mm_cmplt_epi32(lanes, length), length));
}

// Position p of a ring of `length` (at least 4) entries moved on four times.
std::int32_t fourOn(std::int32_t p, std::int32_t length) {
    return p + 4 >= length ? p + 4 - length : p + 4;
}

// The delays of four consecutive samples (rows of four taps) turned into one row per tap.
[[gnu::target("avx2"), gnu::always_inline]] inline void tapRows(const double (*delays)[4],
                                                                __m256d (&rows)[4]) {
    const __m256d s0 = _mm256_load_pd(delays[0]), s1 = _mm256_load_pd(delays[1]);
    const __m256d s2 = _mm256_load_pd(delays[2]), s3 = _mm256_load_pd(delays[3]);
    const __m256d even01 = _mm256_unpacklo_pd(s0, s1), odd01 = _mm256_unpackhi_pd(s0, s1);
    const __m256d even23 = _mm256_unpacklo_pd(s2, s3), odd23 = _mm256_unpackhi_pd(s2, s3);
    rows[0] = _mm256_permute2f128_pd(even01, even23, 0x20);
    rows[1] = _mm256_permute2f128_pd(odd01, odd23, 0x20);
    rows[2] = _mm256_permute2f128_pd(even01, even23, 0x31);
    rows[3] = _mm256_permute2f128_pd(odd01, odd23, 0x31);
}

// Every tap of the block read before any sample of it is written, into WetL and WetR, when every
// entry they read was in the lines before the block: an entry read at sample j must be older than
// j samples (those written since are j at most; no entry is a whole ring old, so none is reached
// the other way round the ring). The lines then hold the same entries whether the block's writes
// come before or after the reads, so the taps are the ones the sample loop reads. The delays are
// stepped sample by sample as the sample loop steps them; then each tap is read four samples at a
// time (readTapRun), the samples of a block that is not a multiple of four one at a time
// (readTaps). False (the rows unused) otherwise.
[[gnu::target("avx2")]] bool tapsAhead(const TDSPXChorus& c, const double* delay,
                                       const double* step, double* WetL, double* WetR) {
    const int m = c.RateInfo->MsLength;
    const std::int32_t lengthL = c.LineLengthL, lengthR = c.LineLengthR;
    if (lengthL < 4 || lengthR < 4 || c.BufferLength < 4 || c.PosL >= lengthL ||
        c.PosR >= lengthR || c.WritePos >= c.BufferLength) [[unlikely]]
        return false;
    alignas(32) double delays[kMostTapsAhead][4];
    const __m256d steps = _mm256_loadu_pd(step);
    __m256d stepped = _mm256_loadu_pd(delay);
    for (int j = 0; j < m; ++j) {
        stepped = _mm256_add_pd(stepped, steps);
        _mm256_store_pd(delays[j], stepped);
    }
    const __m128i linesL = _mm_set1_epi32(lengthL), linesR = _mm_set1_epi32(lengthR);
    const __m256d linesLD = _mm256_set1_pd(lengthL), linesRD = _mm256_set1_pd(lengthR);
    const __m128i ring = _mm_set1_epi32(c.BufferLength);
    const __m256d half = _mm256_set1_pd(0.5);
    std::int32_t posL = c.PosL, posR = c.PosR, write = c.WritePos;
    int j = 0;
    for (; j + 4 <= m; j += 4) {
        __m256d rows[4];
        tapRows(delays + j, rows);
        const __m128i cells = ringLanes(write, ring);
        const __m128i minAge = _mm_add_epi32(_mm_set1_epi32(j + 2), _mm_setr_epi32(0, 1, 2, 3));
        const __m128i atL = ringLanes(posL, linesL), atR = ringLanes(posR, linesR);
        __m256d taps[4];
        if (!readTapRun(c.LineL, linesL, linesLD, ring, atL, cells, rows[0], minAge, taps[0]) ||
            !readTapRun(c.LineL, linesL, linesLD, ring, atL, cells, rows[1], minAge, taps[1]) ||
            !readTapRun(c.LineR, linesR, linesRD, ring, atR, cells, rows[2], minAge, taps[2]) ||
            !readTapRun(c.LineR, linesR, linesRD, ring, atR, cells, rows[3], minAge, taps[3]))
            return false;
        _mm256_storeu_pd(WetL + j, _mm256_mul_pd(_mm256_add_pd(taps[0], taps[1]), half));
        _mm256_storeu_pd(WetR + j, _mm256_mul_pd(_mm256_add_pd(taps[2], taps[3]), half));
        posL = fourOn(posL, lengthL);
        posR = fourOn(posR, lengthR);
        write = fourOn(write, c.BufferLength);
    }
    if (j == m)
        return true;
    const TTapLanes t = tapLanes(c);
    const __m128i one = _mm_set1_epi32(1);
    __m128i pos = _mm_setr_epi32(posL, posL, posR, posR);
    __m128i cell = _mm_set1_epi32(write);
    for (; j < m; ++j) {
        TDoublePair wet;
        if (!readTaps<true>(t, pos, cell, _mm256_load_pd(delays[j]), j + 2, wet))
            return false;
        WetL[j] = wet[0];
        WetR[j] = wet[1];
        pos = _mm_add_epi32(pos, one);
        pos = _mm_sub_epi32(pos, _mm_and_si128(_mm_cmpeq_epi32(pos, t.Lengths), t.Lengths));
        cell = _mm_add_epi32(cell, one);
        cell = _mm_sub_epi32(cell, _mm_and_si128(_mm_cmpeq_epi32(cell, t.Ring), t.Ring));
    }
    return true;
}

// Position p (0 .. length - 1) of a ring moved on n times by advanceRing.
std::int32_t ringAfter(std::int32_t p, std::int32_t length, int n) {
    return std::int32_t((std::int64_t(p) + n) % length);
}

// Whether every value of both rows lies within +-1 (false for NaN), four at a time.
[[gnu::target("avx2")]] inline bool withinFullScale(const double* a, const double* b, int n) {
    const __m256d low = _mm256_set1_pd(-1.0), high = _mm256_set1_pd(1.0);
    __m256d within = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
    int j = 0;
    for (; j + 4 <= n; j += 4)
        for (const double* row : {a, b}) {
            const __m256d v = _mm256_loadu_pd(row + j);
            within = _mm256_and_pd(within, _mm256_and_pd(_mm256_cmp_pd(v, low, _CMP_GE_OQ),
                                                         _mm256_cmp_pd(v, high, _CMP_LE_OQ)));
        }
    bool all = _mm256_movemask_pd(within) == 0xF;
    for (; j < n; ++j)
        all &= a[j] >= -1.0 && a[j] <= 1.0 && b[j] >= -1.0 && b[j] <= 1.0;
    return all;
}

// The block's samples after their taps were read ahead: finishSample's operations, in its order,
// channel by channel over whole rows (so in vectors along the samples), the loop's saturation
// where a value leaves full scale, then the lines written and the rings moved on.
[[gnu::target("avx2")]] void finishBlock(TDSPXChorus& c, double* Left, double* Right,
                                         const double* WetL, const double* WetR,
                                         const TChorusLoop& loop) {
    const int m = c.RateInfo->MsLength;
    alignas(32) double writtenL[kMostTapsAhead], writtenR[kMostTapsAhead];
    const double volume = c.InputVolume;
    const double fbFromL = loop.Feedback.From[0], fbStepL = loop.Feedback.Step[0];
    const double fbFromR = loop.Feedback.From[1], fbStepR = loop.Feedback.Step[1];
    const double crFromL = loop.Cross.From[0], crStepL = loop.Cross.Step[0];
    const double crFromR = loop.Cross.From[1], crStepR = loop.Cross.Step[1];
    const TDSPStereoEffect::TBlockGains& gains = loop.Out;
    // The block's entries go straight into the lines where they do not wrap round the ring.
    const bool wraps = c.BufferLength - c.WritePos < m;
    double* intoL = wraps ? writtenL : c.LineL + c.WritePos;
    double* intoR = wraps ? writtenR : c.LineR + c.WritePos;
    for (int j = 0; j < m; ++j) {
        const double k = double(j + 1);
        const double inL = Left[j] * volume + DenormalNoise[j];
        const double inR = Right[j] * volume + DenormalNoise[j];
        const double wL = WetL[j] * (fbFromL + k * fbStepL) + inL;
        const double wR = WetR[j] * (fbFromR + k * fbStepR) + inR;
        const double toL = wL + wR * (crFromL + k * crStepL);
        const double toR = wR + wL * (crFromR + k * crStepR);
        intoL[j] = toL;
        intoR[j] = toR;
    }
    if (!withinFullScale(intoL, intoR, m)) [[unlikely]]
        for (int j = 0; j < m; ++j)
            if (!(intoL[j] >= -1.0 && intoL[j] <= 1.0 && intoR[j] >= -1.0 && intoR[j] <= 1.0)) {
                intoL[j] = saturateLoop(intoL[j]);
                intoR[j] = saturateLoop(intoR[j]);
            }
    if (gains.DryNegligible) {
        for (int j = 0; j < m; ++j) {
            Left[j] = WetL[j] * gains.WetL(j);
            Right[j] = WetR[j] * gains.WetR(j);
        }
    } else {
        for (int j = 0; j < m; ++j) {
            Left[j] = WetL[j] * gains.WetL(j) + Left[j] * gains.DryL(j);
            Right[j] = WetR[j] * gains.WetR(j) + Right[j] * gains.DryR(j);
        }
    }
    if (wraps) { // the block's entries from the write position on, then from the ring's start
        const int first = c.BufferLength - c.WritePos;
        std::copy_n(writtenL, first, c.LineL + c.WritePos);
        std::copy_n(writtenR, first, c.LineR + c.WritePos);
        std::copy_n(writtenL + first, m - first, c.LineL);
        std::copy_n(writtenR + first, m - first, c.LineR);
    }
    c.PosL = ringAfter(c.PosL, c.LineLengthL, m);
    c.PosR = ringAfter(c.PosR, c.LineLengthR, m);
    c.WritePos = ringAfter(c.WritePos, c.BufferLength, m);
}

// The same samples with the four taps side by side (readTaps). Where the block's taps read only
// entries older than the block, they are all read first and the block then finishes row by row;
// otherwise each sample reads its taps and finishes in turn, and a sample where some tap falls
// outside the plain range goes one tap at a time from there on. Every path gives the sample
// loop's results to the last bit.
[[gnu::target("avx2")]] void runSamplesAvx2(TDSPXChorus& c, double* Left, double* Right,
                                            double* delay, const double* step,
                                            const TChorusLoop& loop) noexcept {
    const int m = c.RateInfo->MsLength;
    alignas(32) double wetL[kMostTapsAhead], wetR[kMostTapsAhead];
    if (tapsLookFarBack(c, delay, step) && tapsAhead(c, delay, step, wetL, wetR)) {
        finishBlock(c, Left, Right, wetL, wetR, loop);
        return;
    }
    const TTapLanes t = tapLanes(c);
    const __m256d steps = _mm256_loadu_pd(step);
    __m256d delays = _mm256_loadu_pd(delay);
    TLinePositions at{c.PosL, c.PosR, c.WritePos};
    for (int j = 0; j < m; ++j) {
        const __m256d before = delays;
        delays = _mm256_add_pd(delays, steps);
        TDoublePair taps;
        const __m128i pos = _mm_setr_epi32(at.L, at.L, at.R, at.R);
        if (!readTaps<false>(t, pos, _mm_set1_epi32(at.Write), delays, 0, taps)) [[unlikely]] {
            _mm256_storeu_pd(delay, before);
            c.PosL = at.L, c.PosR = at.R, c.WritePos = at.Write;
            runSamples(c, Left, Right, delay, step, loop, j);
            return;
        }
        finishSample(c, at, Left, Right, j, taps, loop);
    }
    c.PosL = at.L, c.PosR = at.R, c.WritePos = at.Write;
}

} // namespace

TDSPXChorus::TDSPXChorus() {
    for (TDSPOscillator& lfo : Lfo)
        lfo.SetRateInfo(&ControlRateInfo);
    BufferLength = RateInfo->MsLength * kLineMs;
    UpdateLengths();
}

TDSPXChorus::~TDSPXChorus() {
    TDSPXChorus::Deallocate();
}

TDSPOscillator& TDSPXChorus::GetLfo(int Index) {
    return Lfo[std::clamp(Index, 0, 3)];
}

void TDSPXChorus::SetLengthL(double Value) {
    LengthL = toFloat(Value);
    UpdateLengths();
}

void TDSPXChorus::SetLengthR(double Value) {
    LengthR = toFloat(Value);
    UpdateLengths();
}

void TDSPXChorus::SetSizeL(double Value) {
    SizeL = toFloat(Value);
    UpdateLengths();
}

void TDSPXChorus::SetSizeR(double Value) {
    SizeR = toFloat(Value);
    UpdateLengths();
}

void TDSPXChorus::SetFeedbackL(double Value) {
    if (Value != FeedbackL)
        FeedbackL = clampSetting(Value, -1.0, 1.0);
}

void TDSPXChorus::SetFeedbackR(double Value) {
    if (Value != FeedbackR)
        FeedbackR = clampSetting(Value, -1.0, 1.0);
}

void TDSPXChorus::SetCrossLR(double Value) {
    if (Value != CrossLR)
        CrossLR = clampSetting(Value, -1.0, 1.0);
}

void TDSPXChorus::SetCrossRL(double Value) {
    if (Value != CrossRL)
        CrossRL = clampSetting(Value, -1.0, 1.0);
}

void TDSPXChorus::UpdateLengths() {
    const double ms = RateInfo->MsLength * (TimeUnit != 0 ? double(MsPerTick) : 1.0);
    LineLengthL = lineSamples(LengthL * ms, BufferLength);
    LineLengthR = lineSamples(LengthR * ms, BufferLength);
    SizeSamplesL = sizeSamples(SizeL * ms, LineLengthL);
    SizeSamplesR = sizeSamples(SizeR * ms, LineLengthR);
    if (PosL >= LineLengthL)
        PosL = 0;
    if (PosR >= LineLengthR)
        PosR = 0;
}

void TDSPXChorus::SetRateInfo(TDSPRateInfo* Info) {
    TDSPStereoEffect::SetRateInfo(Info);
    for (TDSPOscillator& lfo : Lfo)
        lfo.SetRateInfo(&ControlRateInfo);
    // The LFOs came back at their start phase: the taps' ramps start again from there.
    FirstBlock = true;
    UpdateCoefficients();
}

void TDSPXChorus::Allocate() {
    TDSPStereoEffect::Allocate();
    BufferLength = RateInfo->MsLength * kLineMs;
    AllocateLines();
}

void TDSPXChorus::AllocateLines() {
    Lines.Allocate(std::size_t(BufferLength));
    WritePos = 0;
    LineL = Lines.Left();
    LineR = Lines.Right();
}

void TDSPXChorus::Deallocate() {
    Lines.Free();
    TDSPStereoEffect::Deallocate();
}

void TDSPXChorus::ResetPointers() {
    LineL = nullptr;
    LineR = nullptr;
    TDSPStereoEffect::ResetPointers();
}

void TDSPXChorus::ClearState() {
    Lines.Clear();
    // Silent lines start from their first cell: where a ring stands must not colour the taps'
    // interpolation of what is written next.
    PosL = PosR = WritePos = 0;
}

void TDSPXChorus::UpdateCoefficients() {
    TDSPStereoEffect::UpdateCoefficients();
    UpdateLengths();
}

void TDSPXChorus::UpdateTiming() {
    TDSPStereoEffect::UpdateTiming();
    UpdateCoefficients();
}

void TDSPXChorus::Restart() {
    for (TDSPOscillator& lfo : Lfo)
        lfo.Restart();
    // The taps' ramps start again from the LFOs' start phase, as after a rate change.
    FirstBlock = true;
}

void TDSPXChorus::StepLfos() {
    for (int i = 0; i < 4; ++i) {
        Lfo[i].Process();
        LfoOut[i] = Lfo[i].Out;
        Target[i] = Lfo[i].Amplitude() + 0.25 * LfoOut[i];
    }
}

void TDSPXChorus::ProcessStereo(double* Left, double* Right) noexcept {
    if (!LineL || !LineR)
        AllocateLines(); // only when no rate was ever set
    Lines.MarkWritten();
    if (FirstBlock) {
        StepLfos();
        FirstBlock = false;
    }
    std::copy(std::begin(Target), std::end(Target), std::begin(PrevTarget));
    StepLfos();

    // Tap delays in samples ramp linearly from the previous block's targets to this block's,
    // and from the base delays the taps stood at to the ones they move on to.
    const int m = RateInfo->MsLength;
    const double fromL = RackPlaying ? SizeNowL : SizeSamplesL;
    const double fromR = RackPlaying ? SizeNowR : SizeSamplesR;
    SizeNowL = followSize(fromL, SizeSamplesL, m);
    SizeNowR = followSize(fromR, SizeSamplesR, m);
    const double sizes[4] = {fromL, fromL, fromR, fromR};
    const double sizeSteps[4] = {(SizeNowL - fromL) * RampStep, (SizeNowL - fromL) * RampStep,
                                 (SizeNowR - fromR) * RampStep, (SizeNowR - fromR) * RampStep};
    double delay[4], step[4];
    for (int i = 0; i < 4; ++i) {
        delay[i] = m * PrevTarget[i] + sizes[i];
        step[i] = (Target[i] - PrevTarget[i]) * m * RampStep + sizeSteps[i];
    }

    const TBlockGains gains = BlockGains();
    // Feedback and cross-feed move across the block they change in while the rack plays.
    const TBlockRamp feedbackL = BlockRamp(LastFeedbackL, FeedbackL);
    const TBlockRamp feedbackR = BlockRamp(LastFeedbackR, FeedbackR);
    const TBlockRamp crossLR = BlockRamp(LastCrossLR, CrossLR);
    const TBlockRamp crossRL = BlockRamp(LastCrossRL, CrossRL);
    const TChorusLoop loop{{feedbackL, feedbackR}, {crossRL, crossLR}, gains};
    // The kernel reaches the right line from the left one's base.
    if (VectorTaps && kProcessorHasAvx2 && LineR - LineL == BufferLength)
        runSamplesAvx2(*this, Left, Right, delay, step, loop);
    else
        runSamples(*this, Left, Right, delay, step, loop, 0);
}

} // namespace brindle
