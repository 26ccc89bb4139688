#pragma once
// A switch that moves between off (0) and on (1) over a short fade instead of at once, so that a
// change of signal path during playback makes no click. The gain follows sin² of the fade's
// progress, smooth at both ends; the two sides of a crossfade take g and 1 - g, so the mix never
// exceeds the louder of its two paths. Settled, the gain is exactly 0 or 1 and the caller runs
// its plain path, so a held setting sounds exactly as it always did. Audio thread; no
// allocation.

namespace brindle {

class TSwitchFade {
public:
    // The fade's length in samples (at least 1); a fade under way keeps its progress in part.
    void SetLength(int Samples);
    // Heads for State: from a settled state the fade starts with the next sample; a fade
    // reversed midway turns back from where it is.
    void Head(bool State) { On = State; }
    // Takes State at once, for changes made while nothing plays.
    void Jump(bool State);
    bool Target() const { return On; }
    bool Settled() const { return Position == (On ? Length : 0); }
    bool SettledAt(bool State) const { return On == State && Settled(); }
    // The gains of the next S samples (1 = on), advancing the fade.
    void Next(double* Gains, int S);

    static constexpr double kMilliseconds = 5.0;

private:
    int Length = 1;
    int Position = 0; // samples into the fade toward on: 0 .. Length
    bool On = false;
};

} // namespace brindle
