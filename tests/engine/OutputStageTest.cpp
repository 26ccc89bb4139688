/*
 * Checks the output stage's parts on their own: THostRings, which carries audio between host
 * blocks of any size and fixed sub-blocks a set lag later, and also flags input and output
 * activity; TShiftLine's delay; TLimiter's time coefficients and gain; TVolumePan's ramp; and
 * TTunerTone's waveforms. In the ring tests, a host block is written to the input ring.
 * Interleaved double sub-blocks are then pulled and written back for as long as NeedsSubBlock
 * asks. Last, the host block's output is read.
 */
#include "engine/OutputStage.h"
#include "engine/HostRings.h"
#include "engine/TunerTone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace brindle {
namespace {

// Runs `total` frames of a ramp through the rings in host blocks of `block` frames, with
// sub-blocks of `sub` frames that pass their input through unchanged.
std::vector<float> passThrough(int total, int block, int sub, int lag) {
    THostRings rings;
    // Allocate sets the lag in frames by which output trails input; the sub-block test below shows
    // the lag must be at least the sub-block length.
    rings.Allocate(lag);
    std::vector<float> in(total), out(total);
    for (int i = 0; i < total; ++i)
        in[i] = float(i + 1);
    std::vector<double> frames(2 * sub);
    for (int pos = 0; pos < total; pos += block) {
        const int n = std::min(block, total - pos);
        // Both channels read the same ramp, so the loop below can require left and right to come
        // out equal.
        const float* inputs[2] = {&in[pos], &in[pos]};
        rings.WriteInput(inputs, n);
        // Sub-blocks are taken only while the rings lack output for the n frames, so a 1-frame
        // block may take none and a 4096-frame block many.
        while (rings.NeedsSubBlock(n)) {
            // frames holds sub frames interleaved as left and right doubles, hence its size of 2 *
            // sub.
            rings.ReadSubBlock(frames.data(), sub);
            rings.WriteSubBlock(frames.data(), sub);
        }
        std::vector<float> right(n);
        float* both[2] = {&out[pos], right.data()};
        // With false, the rings overwrite the host buffers rather than adding to them.
        rings.ReadOutput(both, n, false);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(out[pos + i], right[i]);
    }
    return out;
}

TEST(HostRings, OutputIsInputDelayedByTheLagForEveryBlockSize) {
    for (int block : {1, 7, 44, 512, 1000, 4096}) {
        SCOPED_TRACE(block);
        // With the lag equal to the sub-block, output frame i holds input frame i - 44; for
        // example, frame 44 holds 1.
        const std::vector<float> out = passThrough(20000, block, 44, 44);
        for (int i = 0; i < 44; ++i)
            ASSERT_EQ(out[i], 0.0f);
        for (int i = 44; i < 20000; ++i)
            ASSERT_EQ(out[i], float(i - 44 + 1)) << "frame " << i;
    }
}

TEST(HostRings, SubBlocksLongerThanTheLagWouldReadInputNotYetWritten) {
    // Rings made at 44 samples per millisecond but run with 48-sample sub-blocks lose input;
    // the engine therefore remakes the rings with the new lag when the sub-block grows.
    const std::vector<float> stale = passThrough(9000, 333, 48, 44);
    bool lost = false;
    for (int i = 44; i < 9000; ++i)
        lost |= stale[i] != float(i - 44 + 1);
    EXPECT_TRUE(lost);
    const std::vector<float> out = passThrough(9000, 333, 48, 48);
    for (int i = 48; i < 9000; ++i)
        ASSERT_EQ(out[i], float(i - 48 + 1));
}

TEST(HostRings, AccumulatingAddsToTheHostBuffer) {
    THostRings rings;
    rings.Allocate(1);
    float in[4] = {1, 2, 3, 4};
    const float* inputs[2] = {in, in};
    rings.WriteInput(inputs, 4);
    std::vector<double> frames(8);
    while (rings.NeedsSubBlock(4)) {
        rings.ReadSubBlock(frames.data(), 4);
        rings.WriteSubBlock(frames.data(), 4);
    }
    float left[4] = {10, 10, 10, 10}, right[4] = {0, 0, 0, 0};
    float* outputs[2] = {left, right};
    // With true, ring output is added to what left holds; at a lag of one, left[0] gets the
    // leading zero and left[1] gets 1, giving 10 and 11.
    rings.ReadOutput(outputs, 4, true);
    EXPECT_EQ(left[0], 10.0f); // lag of one sample
    EXPECT_EQ(left[1], 11.0f);
    EXPECT_EQ(left[3], 13.0f);
}

// Input is active when any sample is non-zero; output when any sample exceeds 0.00001 in
// magnitude, judged for the floats right around that level, across the rings' wrap.
TEST(HostRings, ActivityFollowsTheThresholds) {
    const float level = float(0.00001);
    const float below = std::nextafter(level, 0.0f), above = std::nextafter(level, 1.0f);
    const struct {
        float Sample;
        bool InputActive, OutputActive;
    } cases[] = {{0.0f, false, false},
                 {-0.0f, false, false},
                 {1e-30f, true, false},
                 {below, true, false},
                 {level, true, double(level) > 0.00001},
                 {above, true, true},
                 {-above, true, true},
                 {0.5f, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Sample);
        THostRings rings;
        rings.Allocate(1);
        std::vector<float> silence(THostRings::kRingLength - 3, 0.0f), out(silence.size());
        const float* quiet[2] = {silence.data(), silence.data()};
        float* outputs[2] = {out.data(), out.data()};
        std::vector<double> frames(2 * silence.size());
        // Most of a ring of silence first, so that the sample lands across the wrap.
        ASSERT_FALSE(rings.WriteInput(quiet, int(silence.size())));
        rings.ReadSubBlock(frames.data(), int(silence.size()));
        rings.WriteSubBlock(frames.data(), int(silence.size()));
        // One frame fewer than was written is read here; the later read takes 9 frames for 8
        // written, matching that held-back frame.
        rings.ReadOutput(outputs, int(silence.size()) - 1, false);
        float block[8] = {0, 0, 0, 0, 0, c.Sample, 0, 0};
        // The sample sits on the right channel only, so the right channel alone must be able to
        // set each flag.
        const float* inputs[2] = {silence.data(), block};
        EXPECT_EQ(rings.WriteInput(inputs, 8), c.InputActive);
        rings.ReadSubBlock(frames.data(), 8);
        rings.WriteSubBlock(frames.data(), 8);
        EXPECT_EQ(rings.ReadOutput(outputs, 9, false), c.OutputActive);
    }
}

TEST(ShiftLine, DelaysAnImpulseByItsLength) {
    struct Case {
        int length, expectedDelay;
    } cases[] = {{1, 1}, {441, 441}, {11220, 11219}, {0, 1}};
    for (const Case& c : cases) {
        TShiftLine line;
        line.Allocate(11220);
        line.SetLength(c.length);
        std::vector<double> x(12000, 0.0);
        x[0] = 1.0;
        for (std::size_t pos = 0; pos < x.size(); pos += 44)
            line.Process(&x[pos], int(std::min<std::size_t>(44, x.size() - pos)), 0.5);
        for (int i = 0; i < int(x.size()); ++i)
            ASSERT_EQ(x[i], i == c.expectedDelay ? 0.5 : 0.0)
                << "length " << c.length << " at " << i;
    }
}

TEST(Limiter, TimeCoefficientsFollowCentsOfASecond) {
    // -7657 cents is about 12 ms, -2332 about 260 ms.
    const double attackSeconds = std::exp2(-7657 / 1200.0);
    EXPECT_NEAR(attackSeconds, 0.012, 0.0005);
    EXPECT_NEAR(std::exp2(-2332 / 1200.0), 0.260, 0.002);
    // The coefficient is 2 / (N + 1), with N the time in samples; 0.012 s x 44100 is about 529
    // samples, giving about 0.00377.
    EXPECT_DOUBLE_EQ(TLimiter::TimeCoefficient(-7657, 44100), 2.0 / (attackSeconds * 44100 + 1.0));
}

TEST(Limiter, HoldsASteadySignalAtTheThreshold) {
    TLimiter limiter;
    limiter.Threshold = 0.75;
    limiter.Amount = 0.0;
    limiter.Attack = TLimiter::TimeCoefficient(-7657, 44100);
    limiter.Release = TLimiter::TimeCoefficient(-2332, 44100);
    std::vector<double> frames(2 * 44100);
    for (int i = 0; i < 44100; ++i) {
        frames[2 * i] = 0.9;
        frames[2 * i + 1] = -1.1;
    }
    limiter.Process(frames.data(), 44100, 1.0);
    // Magnitudes 0.9 and 1.1 have a mean of 1.0; after a second, the mean of the last frame's two
    // magnitudes must have settled at the threshold 0.75.
    const double mean = (std::fabs(frames[2 * 44099]) + std::fabs(frames[2 * 44099 + 1])) * 0.5;
    EXPECT_NEAR(mean, 0.75, 1e-6);
}

TEST(Limiter, FullAmountLeavesTheSignalAsTheOutputGainMakesIt) {
    TLimiter limiter;
    limiter.Amount = 1.0;
    limiter.Attack = 0.5;
    limiter.Release = 0.5;
    std::vector<double> frames = {0.9, -1.1, 2.0, 2.0, 0.1, 0.0};
    // The third argument is the output gain: every sample doubles, and with Amount 1 even 4.0
    // comes out unlimited.
    limiter.Process(frames.data(), 3, 2.0);
    const double expected[] = {1.8, -2.2, 4.0, 4.0, 0.2, 0.0};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(frames[i], expected[i], 1e-9);
}

TEST(VolumePan, RampsOverThreeSubBlocksThenHoldsTheTargetsExactly) {
    TVolumePan stage;
    stage.SetTargets(0.3, 1.7, 44);
    std::vector<double> ones(2 * 44, 1.0);
    for (int block = 0; block < 3; ++block) {
        std::fill(ones.begin(), ones.end(), 1.0);
        stage.Process(ones.data(), 44);
        // The left target 0.3 is reached in thirds: the last frame of each ramp block is 0.1, then
        // 0.2, then 0.3.
        const double expectedLeft = 0.3 * (block + 1) / 3.0;
        EXPECT_NEAR(ones[2 * 43], expectedLeft, 1e-12);
    }
    std::fill(ones.begin(), ones.end(), 1.0);
    // Once the ramp is over, every frame, frame 0 included, holds the exact targets, hence
    // EXPECT_EQ rather than a tolerance.
    stage.Process(ones.data(), 44);
    EXPECT_EQ(ones[0], 0.3);
    EXPECT_EQ(ones[1], 1.7);
}

std::vector<double> tunerOutput(int note, int wave, int frames, int rate) {
    TTunerTone tuner;
    tuner.SetNote(note);
    tuner.SetWaveform(wave);
    std::vector<double> out(2 * frames, 0.0);
    // AddTo adds onto the buffer, which is why it starts at zero; 1.0 / rate is the time step per
    // frame.
    tuner.AddTo(out.data(), frames, 1.0 / rate);
    return out;
}

TEST(TunerTone, Note69IsA440HzSineOnBothChannels) {
    const int frames = 44100;
    const std::vector<double> out = tunerOutput(69, 0, frames, 44100);
    int upwardCrossings = 0;
    for (int i = 1; i < frames; ++i) {
        ASSERT_EQ(out[2 * i], out[2 * i + 1]);
        // Upward zero crossings of the left channel over one second count the cycles, so 440 are
        // expected for note 69.
        if (out[2 * (i - 1)] < 0.0 && out[2 * i] >= 0.0)
            ++upwardCrossings;
    }
    EXPECT_NEAR(upwardCrossings, 440, 1);
    EXPECT_NEAR(*std::max_element(out.begin(), out.end()), 1.0, 1e-3);
}

TEST(TunerTone, WaveformShapes) {
    // One cycle of 100 frames: note 69 at a rate of 44000 Hz.
    struct Case {
        int wave;
        double atStart, atQuarter, atHalf, atThreeQuarters;
    } cases[] = {
        {1, -1.0, -0.5, 0.0, 0.5}, // saw
        {2, -1.0, -1.0, 1.0, 1.0}, // square: -1 for the first half
        {3, -1.0, 0.0, 1.0, 0.0},  // triangle: from -1 up to +1 at half a cycle
        {7, 0.0, 1.0, 0.0, -1.0},  // unknown waveform plays the sine
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wave);
        const std::vector<double> out = tunerOutput(69, c.wave, 100, 44000);
        EXPECT_NEAR(out[0], c.atStart, 1e-6);
        // out is interleaved, so 2 * 25 is the left sample of frame 25, a quarter of the 100-frame
        // cycle.
        EXPECT_NEAR(out[2 * 25], c.atQuarter, 1e-6);
        EXPECT_NEAR(out[2 * 50], c.atHalf, 1e-6);
        EXPECT_NEAR(out[2 * 75], c.atThreeQuarters, 1e-6);
    }
}

} // namespace
} // namespace brindle
