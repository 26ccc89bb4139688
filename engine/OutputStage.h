#pragma once
// Pieces of the engine's signal path around the effect rack: the pre/post shift delay lines,
// the output limiter and the volume/pan gain ramp.

#include <cstdint>
#include <vector>

namespace brindle {

// A channel delay of 1 .. capacity samples for the stereo shift before and after the rack.
class TShiftLine {
public:
    // Zero-filled line of `capacity` samples (255 ms of samples); length 1, position 0.
    void Allocate(int capacity);
    // Silence in the whole line, position 0; the length stays. Allocates nothing.
    void Clear() noexcept;
    // New delay in samples, limited to capacity - 1; a position beyond it restarts at 0.
    void SetLength(int length);
    // In place: out = line[pos]; line[pos] = in * gain; pos advances, wrapping at the length.
    void Process(double* samples, int count, double gain) noexcept;

    int Capacity() const { return int(Line.size()); }
    int Length = 1;
    int Position = 0;

private:
    std::vector<double> Line;
};

// Peak limiter on the mean of both channels' magnitudes, with attack and release smoothing.
class TLimiter {
public:
    // Cents of a second (-13160 meaning zero) to a one-pole coefficient: t = 2^(cents / 1200)
    // seconds, coefficient = 2 / (t * rate + 1).
    static double TimeCoefficient(int cents, int sampleRate);

    // Left/right interleaved frames, each scaled by outputGain before limiting, or by the
    // frame's own gain when gains is given.
    void Process(double* interleaved, int frames, double outputGain,
                 const double* gains = nullptr) noexcept;

    double Threshold = 0.75;
    double Amount = 0.0;  // 0 holds the level at the threshold, 1 leaves it unlimited
    double Attack = 0.0;  // smoother coefficient
    double Release = 0.0; // follower coefficient
    bool Enabled = false;
    double Follower = 0.0;
    double Smoother = 0.0;
};

// A gain that moves to a new value across one sub-block instead of stepping at its start: from
// the value in force linearly to the new one, which the sub-block's last sample takes. A held
// gain is the plain value, so a setting that stays put sounds exactly as a stepped one.
class TGainGlide {
public:
    // The gains of the next `frames` samples toward `target` in `gains`, or null when the gain
    // holds at `target` (the caller applies it as it is).
    const double* Next(double target, int frames, double* gains) noexcept;
    // Takes `target` at once, for changes made while nothing plays.
    void Jump(double target) noexcept { Current = target; }
    double Current = 1.0;
};

// Volume and pan gains with a ramp of three sub-blocks towards new targets.
class TVolumePan {
public:
    // New targets; the ramp spans 3 sub-blocks of `subBlock` samples.
    void SetTargets(double left, double right, int subBlock);
    void Process(double* interleaved, int frames) noexcept;

    double CurrentLeft = 0.0, CurrentRight = 0.0;
    double TargetLeft = 0.0, TargetRight = 0.0;
    double StepLeft = 0.0, StepRight = 0.0;
    std::int32_t RemainingSteps = 0; // sub-blocks left in the ramp
};

} // namespace brindle
