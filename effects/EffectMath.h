#pragma once
// Small numeric helpers the effect units share; clamping that copes with NaN and conversions
// from reals to whole numbers are the settings rules of dsp/Rounding.h.

#include "dsp/Rounding.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace brindle {

// Next position of a ring of length entries.
inline std::int32_t advanceRing(std::int32_t position, std::int32_t length) {
    return ++position >= length ? 0 : position;
}

// The positions of a ring of `length` entries from `pos` on, n of them, cut into stretches that
// end where the ring wraps: body(first index of the stretch in the block, first cell, count).
template <typename Body>
void forEachStretch(std::int32_t& pos, std::int32_t length, int n, Body body) {
    if (pos < 0 || pos >= length)
        pos = 0;
    for (int k = 0; k < n;) {
        const int stretch = std::min(n - k, length - pos);
        body(k, pos, stretch);
        pos += stretch;
        if (pos >= length)
            pos = 0;
        k += stretch;
    }
}

// How a line's read point follows a new length while audio runs: a tenth of the way per
// millisecond, and never faster than a quarter sample per sample, so the signal's pitch bends by
// at most about four semitones on the way; within kGlideSettled samples it lands on the length.
inline constexpr double kGlideFollowPerMs = 0.1;
inline constexpr double kGlideMostPerSample = 0.25;
inline constexpr double kGlideSettled = 1e-6;

// The read point one step on from `now` toward `target`: `follow` of the way, at most `most`
// samples, exactly `target` once within kGlideSettled of it.
inline double glideToward(double now, double target, double follow, double most) {
    const double next = now + std::clamp((target - now) * follow, -most, most);
    return std::fabs(target - next) < kGlideSettled ? target : next;
}

} // namespace brindle
