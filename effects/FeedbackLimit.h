#pragma once
// Bounds on the signals that circulate in the feedback loops of the delay, the chorus and the
// phaser.
//
// Feedback and cross-feed may each reach a gain of 1 or more, so the two channels together can
// loop with a gain of 2 and beyond and grow without end; a bad host sample (NaN) would stay in a
// loop forever.
//
// saturateLoop (dsp/Saturation.h) is what the loops use: the identity within full scale, a
// soft knee towards +5.6 dBFS above it, NaN to silence.
//
// limitFeedback is the hard bound the phaser keeps at the entry of its all-pass chains, so that
// a huge host sample or a NaN never reaches their memories.

#include "dsp/Saturation.h"

#include <cmath>

namespace brindle {

inline constexpr double kFeedbackLimit = 32.0;

inline double limitFeedback(double value) {
    if (std::fabs(value) <= kFeedbackLimit)
        return value;
    return std::isnan(value) ? 0.0 : std::copysign(kFeedbackLimit, value);
}

// Both lanes through limitFeedback.
inline TDoublePair limitFeedback(TDoublePair value) {
    const auto within = (value >= -kFeedbackLimit) & (value <= kFeedbackLimit);
    if (within[0] && within[1])
        return value;
    return TDoublePair{limitFeedback(value[0]), limitFeedback(value[1])};
}

} // namespace brindle
