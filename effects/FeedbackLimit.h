#pragma once
// Bounds on the signals that circulate in the feedback loops of the delay, the chorus and the
// phaser.
//
// Feedback and cross-feed may each reach a gain of 1 or more, so the two channels together can
// loop with a gain of 2 and beyond and grow without end; a bad host sample (NaN) would stay in a
// loop forever.
//
// saturateLoop is what the loops use: the exact identity for every value within +-1, so a loop
// that stays within full scale is not touched by a single bit; above that a soft knee (tanh,
// continuous in value and slope at 1) bends the value towards kLoopCeiling. A loop that runs
// away therefore settles into a self-oscillation below +6 dBFS instead of climbing. NaN becomes
// silence.
//
// limitFeedback is the hard bound the phaser keeps at the entry of its all-pass chains, so that
// a huge host sample or a NaN never reaches their memories.

#include <cmath>

namespace brindle {

inline constexpr double kFeedbackLimit = 32.0;

// Largest magnitude saturateLoop returns: 1.9 (+5.6 dBFS).
inline constexpr double kLoopKnee = 0.9;
inline constexpr double kLoopCeiling = 1.0 + kLoopKnee;

inline double saturateLoopKnee(double value) {
    if (std::isnan(value))
        return 0.0;
    const double excess = (std::fabs(value) - 1.0) / kLoopKnee;
    return std::copysign(1.0 + kLoopKnee * std::tanh(excess), value);
}

inline double saturateLoop(double value) {
    // Written so the common case costs one comparison and no call.
    if (value >= -1.0 && value <= 1.0)
        return value;
    return saturateLoopKnee(value);
}

inline double limitFeedback(double value) {
    if (std::fabs(value) <= kFeedbackLimit)
        return value;
    return std::isnan(value) ? 0.0 : std::copysign(kFeedbackLimit, value);
}

} // namespace brindle
