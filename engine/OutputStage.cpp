/*
 * Implements the output-side stages, each keeping its own state between blocks and working in
 * place on the caller's buffer. The shift line is a circular buffer whose length stays below its
 * capacity. The limiter runs a peak follower and then a smoother, and scales each stereo frame.
 * The glide fills a caller's gain array only when the gain moves. The volume/pan stage either
 * ramps over a set number of calls or applies held gains. Process on a shift line reads Line, so
 * Allocate must come first.
 */
#include "engine/OutputStage.h"

#include "dsp/VectorTypes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace brindle {

void TShiftLine::Allocate(int capacity) {
    // At least 2 cells, so SetLength's upper bound Capacity() - 1 never drops below its lower
    // bound 1, which std::clamp requires.
    Line.assign(std::size_t(std::max(capacity, 2)), 0.0);
    // Re-fits the existing length to the new capacity, so a length of 500 with capacity 300
    // becomes 299.
    SetLength(Length);
}

void TShiftLine::Clear() noexcept {
    std::fill(Line.begin(), Line.end(), 0.0);
    Position = 0;
}

void TShiftLine::SetLength(int length) {
    Length = std::clamp(length, 1, Capacity() - 1);
    if (Position >= Length)
        Position = 0;
}

void TShiftLine::Process(double* samples, int count, double gain) noexcept {
    for (int i = 0; i < count; ++i) {
        // The cell is read before it is written, so the delay is exactly Length samples: with
        // Length 3, an input at index 0 comes out at index 3, scaled by gain.
        const double out = Line[Position];
        Line[Position] = samples[i] * gain;
        samples[i] = out;
        if (++Position >= Length)
            Position = 0;
    }
}

double TLimiter::TimeCoefficient(int cents, int sampleRate) {
    const double seconds = std::exp2(cents / 1200.0);
    return 2.0 / (seconds * sampleRate + 1.0);
}

void TLimiter::Process(double* interleaved, int frames, double outputGain,
                       const double* gains) noexcept {
    // The envelopes are held in locals across the block: as members they would be written back
    // and read again every sample (the samples might alias them), putting a store and a load on
    // each sample's chain.
    double follower = Follower, smoother = Smoother;
    for (int i = 0; i < frames; ++i) {
        // A null gains array means one gain for the whole block; otherwise it must hold frames
        // entries.
        const double gain = gains ? gains[i] : outputGain;
        const double a = interleaved[2 * i] * gain;
        const double b = interleaved[2 * i + 1] * gain;
        const double e = (std::fabs(a) + std::fabs(b)) * 0.5;
        // The follower jumps at once to a louder level and decays toward a quieter one by the
        // Release coefficient.
        follower = e >= follower ? e : follower + (e - follower) * Release;
        // The smoother drops at once below a falling follower and rises toward it by Attack, so
        // gain reduction builds gradually.
        smoother = follower < smoother ? follower : smoother + (follower - smoother) * Attack;
        double g = 1.0;
        if (smoother >= Threshold) {
            const double divisor = smoother + 1e-10;
            // The excess over the threshold is scaled by Amount: with Threshold 0.75, Amount 0 and
            // smoother 1.5, g ≈ 0.5, so the level holds at 0.75. Amount 1 gives g ≈ 1.
            g = divisor == 0.0 ? 0.0 : (Threshold + (smoother - Threshold) * Amount) / divisor;
        }
        interleaved[2 * i] = a * g;
        interleaved[2 * i + 1] = b * g;
    }
    Follower = follower;
    Smoother = smoother;
}

const double* TGainGlide::Next(double target, int frames, double* gains) noexcept {
    // An exact match returns null and leaves gains untouched, so the caller applies the plain
    // value.
    if (target == Current)
        return nullptr;
    const double from = Current;
    for (int i = 0; i < frames; ++i)
        gains[i] = from + (target - from) * double(i + 1) / double(frames);
    // Writes the exact target, so rounding leaves no residue; frames must be at least 1.
    gains[frames - 1] = target;
    Current = target;
    return gains;
}

void TVolumePan::SetTargets(double left, double right, int subBlock) {
    TargetLeft = left;
    TargetRight = right;
    // The distance is spread over three sub-blocks of samples; a subBlock below 1 counts as 1.
    const double steps = 3.0 * std::max(subBlock, 1);
    StepLeft = (TargetLeft - CurrentLeft) / steps;
    StepRight = (TargetRight - CurrentRight) / steps;
    // Counts Process calls, not samples, so the ramp ends on target only if each call passes
    // subBlock frames.
    RemainingSteps = 3;
}

void TVolumePan::Process(double* interleaved, int frames) noexcept {
    if (RemainingSteps > 0) {
        for (int i = 0; i < frames; ++i) {
            CurrentLeft += StepLeft;
            CurrentRight += StepRight;
            interleaved[2 * i] *= CurrentLeft;
            interleaved[2 * i + 1] *= CurrentRight;
        }
        // On the last ramp call, snaps to the targets and drops the accumulated rounding error.
        if (--RemainingSteps == 0) {
            CurrentLeft = TargetLeft;
            CurrentRight = TargetRight;
        }
        return;
    }
    // Held gains: each frame (left, right) times both gains in one two-lane product.
    const TDoublePair gains{CurrentLeft, CurrentRight};
    for (int i = 0; i < frames; ++i) {
        TDoublePair frame;
        // Uses memcpy rather than a pointer cast, so nothing is assumed about the alignment or
        // aliasing of interleaved.
        std::memcpy(&frame, interleaved + 2 * i, sizeof frame);
        frame *= gains;
        std::memcpy(interleaved + 2 * i, &frame, sizeof frame);
    }
}

} // namespace brindle
