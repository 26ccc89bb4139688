#pragma once
// The bound on signals that circulate in the chorus's and the phaser's feedback loops.
//
// Feedback and cross-feed may each reach a gain of 1, so the two channels together can loop
// with a gain close to 2 and grow without end; a bad host sample (NaN) would stay in a loop
// forever. Every value entering a loop is therefore held to +-kFeedbackLimit (about +30 dB
// above full scale, far beyond any normal level) and a NaN is replaced by silence.

#include <cmath>

namespace brindle {

inline constexpr double kFeedbackLimit = 32.0;

inline double limitFeedback(double value) {
    if (std::fabs(value) <= kFeedbackLimit)
        return value;
    return std::isnan(value) ? 0.0 : std::copysign(kFeedbackLimit, value);
}

} // namespace brindle
