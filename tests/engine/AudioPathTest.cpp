// The audio path seen from a host: brindle.so loaded through dlopen, driven by processReplacing
// and process with blocks of any size.

#include "engine/AudioPathFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

namespace brindle::test {
namespace {

// Each block size gets a fresh instance set to the same all-units state as allUnitsOn, so any
// difference in output can only come from how the host cuts the 3 s signal, from single frames up
// to 4096.
TEST_F(AudioPath, OutputDoesNotDependOnTheHostBlockSize) {
    const TStereo in = signal(3 * 44100);
    std::vector<TStereo> outputs;
    for (int block : {1, 64, 512, 4096}) {
        TInstance plugin;
        plugin.Dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
        plugin.Dispatch(effMainsChanged, 0, 1);
        set(plugin, Volume, 127);
        set(plugin, FxPower, 1);
        for (TParam on : {ReverbOn, DistOn, PhsOn, DlyOn, ChrsOn, XFltOn, EqOn})
            set(plugin, on, 1);
        set(plugin, ModOn, 1);
        set(plugin, Src1, 1);
        set(plugin, Dst1, 56);
        outputs.push_back(run(plugin, in, block));
    }
    // Guards against a pass that proves nothing: if the first run only copied its input, equal
    // outputs across block sizes would say nothing about the units.
    bool different = false;
    for (std::size_t i = 0; i < in.L.size(); ++i)
        different |= outputs[0].L[i] != in.L[i];
    EXPECT_TRUE(different);
    // Outputs are compared bit for bit with ASSERT_EQ, not within a tolerance; the block-1 run is
    // the reference for the 64, 512 and 4096 runs.
    for (std::size_t k = 1; k < outputs.size(); ++k)
        for (std::size_t i = 0; i < in.L.size(); ++i) {
            ASSERT_EQ(outputs[k].L[i], outputs[0].L[i]) << "block run " << k << " frame " << i;
            ASSERT_EQ(outputs[k].R[i], outputs[0].R[i]) << "block run " << k << " frame " << i;
        }
}

TEST_F(AudioPath, BypassIsTheInputDelayedByOneMillisecond) {
    allUnitsOn();
    set(*Plugin, Bypass, 1);
    set(*Plugin, Volume, 30); // volume and pan do not apply
    const TStereo in = signal(10000);
    const TStereo out = run(*Plugin, in, 333);
    // The first kLag frames must be exact zeros, because nothing has come out of the delay yet.
    for (int i = 0; i < kLag; ++i)
        ASSERT_EQ(out.L[std::size_t(i)], 0.0f);
    for (std::size_t i = kLag; i < in.L.size(); ++i) {
        ASSERT_EQ(out.L[i], in.L[i - kLag]) << i;
        ASSERT_EQ(out.R[i], in.R[i - kLag]) << i;
    }
}

// Only FxPower is switched on here; SetUp has already set Volume to 127.
TEST_F(AudioPath, AllUnitsOffGivesTheDelayedInput) {
    set(*Plugin, FxPower, 1);
    const TStereo in = signal(10000);
    // Checking starts at 4 * kLag, once the lag and the three-millisecond ramp described below
    // have both passed.
    const TStereo out = run(*Plugin, in, 512);
    // Volume and pan ramp in over the first three milliseconds.
    for (std::size_t i = kLag + 3 * kLag; i < in.L.size(); ++i)
        ASSERT_NEAR(out.L[i], in.L[i - kLag], 1e-6) << i;
}

TEST_F(AudioPath, MuteGivesZeros) {
    allUnitsOn();
    set(*Plugin, Mute, 1);
    const TStereo out = run(*Plugin, signal(5000), 256);
    for (float y : out.L)
        ASSERT_EQ(y, 0.0f);
}

// With replacing false, run calls the effect's process entry, and `previous` fills the output
// buffers with 0.25 first, so each frame must equal 0.25 plus the input from kLag frames earlier.
TEST_F(AudioPath, ProcessAccumulatesWhereProcessReplacingReplaces) {
    set(*Plugin, Bypass, 1);
    const TStereo in = signal(4000);
    const TStereo out = run(*Plugin, in, 500, false, 0.25f);
    for (std::size_t i = kLag; i < in.L.size(); ++i)
        ASSERT_FLOAT_EQ(out.L[i], 0.25f + in.L[i - kLag]) << i;
}

TEST_F(AudioPath, SeriesOrderMattersParallelOrderDoesNot) {
    // Reverb and distortion: a linear and a non-linear unit, which do not commute.
    auto render = [&](int processType, bool reverbFirst) {
        // render builds a new instance on each call, so the two orders never share state;
        // ProcessType 0 must give orders that differ by more than 1e-3, and ProcessType 1 orders
        // that agree within 1e-6.
        TInstance plugin;
        plugin.Dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
        set(plugin, Volume, 127);
        set(plugin, FxPower, 1);
        set(plugin, ReverbOn, 1);
        set(plugin, ReverbMix, 100);
        set(plugin, DistOn, 1);
        set(plugin, ProcessType, processType);
        set(plugin, ReverbIndex, reverbFirst ? 0 : 1);
        set(plugin, DistIndex, reverbFirst ? 1 : 0);
        return run(plugin, signal(20000), 512);
    };
    // Returns the largest left-channel difference, so a larger value means the two outputs are
    // less alike.
    auto same = [](const TStereo& a, const TStereo& b) {
        double worst = 0.0;
        for (std::size_t i = 0; i < a.L.size(); ++i)
            worst = std::max(worst, double(std::fabs(a.L[i] - b.L[i])));
        return worst;
    };
    EXPECT_GT(same(render(0, true), render(0, false)), 1e-3);
    EXPECT_LT(same(render(1, true), render(1, false)), 1e-6);
}

TEST_F(AudioPath, LimiterHoldsASteadySignalAtTheThreshold) {
    set(*Plugin, FxPower, 1);
    set(*Plugin, LimEnabled, 1);
    set(*Plugin, LimThreshold, 750);
    set(*Plugin, LimAmount, 1000); // amount 0: hold at the threshold
    // Both channels are above the 0.75 threshold and have opposite signs, so the mean of the
    // magnitudes of their last samples, taken a full second in, should settle at 0.75.
    TStereo in{std::vector<float>(44100, 0.9f), std::vector<float>(44100, -1.1f)};
    const TStereo out = run(*Plugin, in, 512);
    const double mean = (std::fabs(out.L.back()) + std::fabs(out.R.back())) * 0.5;
    EXPECT_NEAR(mean, 0.75, 1e-4);
}

TEST_F(AudioPath, A48kHzRateGives48SampleSubBlocks) {
    // Mains go off before the rate change and back on after it; at this rate the bypass lag
    // becomes 48 frames, and each 480-frame host block is ten of those.
    Plugin->Dispatch(effMainsChanged, 0, 0);
    Plugin->Dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);
    Plugin->Dispatch(effMainsChanged, 0, 1);
    set(*Plugin, Bypass, 1);
    const TStereo in = signal(9600);
    const TStereo out = run(*Plugin, in, 480);
    for (std::size_t i = 48; i < in.L.size(); ++i)
        ASSERT_EQ(out.L[i], in.L[i - 48]) << i;
}

TEST_F(AudioPath, HostBlocksLongerThanTheRingsAreSafe) {
    set(*Plugin, Bypass, 1);
    const TStereo in = signal(40000);
    // Each 20000-frame host block is much longer than the tests above use, yet the bypass output
    // must still be the exactly delayed input.
    const TStereo out = run(*Plugin, in, 20000);
    for (std::size_t i = kLag; i < in.L.size(); ++i)
        ASSERT_EQ(out.L[i], in.L[i - kLag]) << i;
}

} // namespace
} // namespace brindle::test
