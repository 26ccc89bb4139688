/*
 * Drives the fade: Next moves Position one step per sample toward the target and maps it through
 * sin². SetLength rescales the progress in proportion.
 */
#include "engine/SwitchFade.h"

#include <algorithm>
#include <cmath>

namespace brindle {

void TSwitchFade::SetLength(int Samples) {
    const int length = std::max(1, Samples);
    // Keeps the fraction done: position 120 of 240 becomes 60 of 120.
    Position = int(std::lround(double(Position) * length / Length));
    Length = length;
}

void TSwitchFade::Jump(bool State) {
    On = State;
    Position = On ? Length : 0;
}

void TSwitchFade::Next(double* Gains, int S) {
    constexpr double kQuarterTurn = 1.5707963267948966;
    const int step = On ? 1 : -1;
    for (int i = 0; i < S; ++i) {
        Position = std::clamp(Position + step, 0, Length);
        const double s = std::sin(kQuarterTurn * Position / Length);
        Gains[i] = s * s;
    }
}

} // namespace brindle
