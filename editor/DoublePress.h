#pragma once
// Double presses of the left button, as every window's shell tells them: a second press
// within the double-click time and a few pixels of the first, with no drag away in between
// (two quick drags of one knob are not a double click). X server times are 32-bit milliseconds
// that wrap after 49.7 days; the difference is taken in 32 bits so it stays right across the
// wrap (held in a 64-bit unsigned long, a press just after the wrap looked ages later).

#include <cstdint>
#include <cstdlib>

namespace brindle {

class TDoublePress {
public:
    static constexpr unsigned long kTimeMs = 400;
    static constexpr int kSlop = 4; // pixels either way

    // A press at window pixel (X, Y) at server time TimeMs: true when it completes a double
    // press (the next press then starts a new one).
    bool Press(unsigned long TimeMs, int X, int Y) {
        const bool twice = Armed && std::uint32_t(TimeMs - LastTime) < kTimeMs &&
                           std::abs(X - LastX) <= kSlop && std::abs(Y - LastY) <= kSlop;
        Armed = !twice;
        LastTime = TimeMs;
        LastX = X, LastY = Y;
        return twice;
    }

    // The pointer at (X, Y): away from the last press, the next press starts anew.
    void Motion(int X, int Y) {
        if (std::abs(X - LastX) > kSlop || std::abs(Y - LastY) > kSlop)
            Armed = false;
    }

private:
    bool Armed = false;
    unsigned long LastTime = 0;
    int LastX = 0, LastY = 0;
};

} // namespace brindle
