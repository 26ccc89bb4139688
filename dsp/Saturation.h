#pragma once
// The one soft-saturation rule of every recursion that could run away: the feedback loops of the
// delay, the chorus and the phaser, and the states of filters whose coefficients change while
// they run.
//
// saturateLoop is the exact identity for every value within +-1, so a signal that stays within
// full scale is not touched by a single bit; above that a soft knee (tanh, continuous in value
// and slope at 1) bends the value towards kLoopCeiling. A recursion that runs away therefore
// settles below 1.9 times its bound instead of climbing. NaN becomes silence.
//
// SaturateState applies the same rule to a block of recursive state values with a bound of
// their own (saturateLoop(v / limit) * limit), and clears the whole state when one value is not
// finite: what a non-finite value touched is not worth keeping.

#include "dsp/VectorTypes.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <type_traits>

namespace brindle {

// Largest magnitude saturateLoop returns: 1.9 (+5.6 dBFS).
inline constexpr double kLoopKnee = 0.9;
inline constexpr double kLoopCeiling = 1.0 + kLoopKnee;

inline double saturateLoopKnee(double value) {
    if (std::isnan(value))
        return 0.0;
    const double excess = (std::fabs(value) - 1.0) / kLoopKnee;
    // tanh(e) as 1 - 2 / (exp(2e) + 1): one exp and a division, a fraction of tanh's cost. Its
    // error is a few units in the last place of 1, which the knee's output (1 and more) absorbs.
    const double bent = 1.0 - 2.0 / (std::exp(2.0 * excess) + 1.0);
    return std::copysign(1.0 + kLoopKnee * bent, value);
}

inline double saturateLoop(double value) {
    // Written so the common case costs one comparison and no call.
    if (value >= -1.0 && value <= 1.0)
        return value;
    return saturateLoopKnee(value);
}

// Both lanes through saturateLoop; the common case (both within full scale) costs no call.
inline TDoublePair saturateLoop(TDoublePair value) {
    const auto within = (value >= -1.0) & (value <= 1.0);
    if (within[0] && within[1])
        return value;
    return TDoublePair{saturateLoop(value[0]), saturateLoop(value[1])};
}

// True when every one of the count values lies within +-limit (false for NaN and infinities).
// Branch-free, so the check over a state costs a few instructions per block.
inline bool StateWithin(const double* values, std::size_t count, double limit) {
    bool within = true;
    for (std::size_t i = 0; i < count; ++i)
        within &= std::fabs(values[i]) <= limit;
    return within;
}

// Sum of the magnitudes of n samples: at least the largest magnitude, and not finite as soon as
// one sample is not. Four lanes at a time without branches (one wide step where the processor
// has wide vectors): a block check that costs less than an instruction per sample.
double SumOfMagnitudes(const double* samples, int n);
// SumOfMagnitudes(left, n) + SumOfMagnitudes(right, n), to the last bit, in one call.
double SumOfMagnitudes(const double* left, const double* right, int n);

// Brings count state values back with the loops' rule scaled to limit; all of them become 0 when
// one is not finite. Called only once StateWithin failed.
void SaturateState(double* values, std::size_t count, double limit);

// The same for a struct made of doubles only (the filters' kernel states). Returns whether the
// state had to be brought back.
template <class TState> bool GuardState(TState& state, double limit) {
    static_assert(std::is_trivially_copyable_v<TState> && sizeof(TState) % sizeof(double) == 0);
    constexpr std::size_t count = sizeof(TState) / sizeof(double);
    double values[count];
    std::memcpy(values, &state, sizeof state);
    if (StateWithin(values, count, limit)) [[likely]]
        return false;
    SaturateState(values, count, limit);
    std::memcpy(&state, values, sizeof state);
    return true;
}

} // namespace brindle
