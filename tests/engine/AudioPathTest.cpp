// The audio path seen from a host: brindle.so loaded through dlopen, driven by processReplacing
// and process with blocks of any size.

#include "host/PluginHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

namespace brindle::test {
namespace {

constexpr int kLag = 44; // one millisecond at 44100 Hz

// Plug-in index and real range of the parameters set below.
struct TParam {
    int Index;
    double Min, Max;
};
constexpr TParam Volume{0, 0, 127}, Mute{2, 0, 1}, Bypass{4, 0, 1}, FxPower{10, 0, 1},
    ReverbIndex{13, 0, 12}, DistIndex{14, 0, 12}, ReverbOn{22, 0, 1}, ReverbMix{31, 0, 200},
    DistOn{45, 0, 1}, PhsOn{84, 0, 1}, DlyOn{109, 0, 1}, DlyMix{111, 0, 200},
    DlyLFBK{119, -200, 200}, ChrsOn{134, 0, 1}, XFltOn{163, 0, 1}, EqOn{215, 0, 1},
    ModOn{233, 0, 1}, Src1{252, 0, 12}, Dst1{253, 0, 256}, ProcessType{300, 0, 32},
    LimThreshold{302, 0, 8192}, LimAmount{303, 0, 1000}, LimEnabled{306, 0, 1};

void set(TInstance& plugin, TParam p, double real) {
    plugin.Set(p.Index, float((real - p.Min) / (p.Max - p.Min)));
}

// A signal without long silences: two sines and a little pseudo-random noise.
std::vector<float> testSignal(int frames, int channel) {
    std::vector<float> x(static_cast<std::size_t>(frames));
    std::uint32_t state = 1234u + std::uint32_t(channel);
    for (int i = 0; i < frames; ++i) {
        state = state * 1664525u + 1013904223u;
        const double noise = (state >> 8) / double(1 << 24) - 0.5;
        x[std::size_t(i)] = float(0.3 * std::sin(i * 0.031 * (channel + 1)) +
                                  0.2 * std::sin(i * 0.0021) + 0.05 * noise);
    }
    return x;
}

struct TStereo {
    std::vector<float> L, R;
};

// Runs the input through the instance in host blocks of `block` frames.
TStereo run(TInstance& plugin, const TStereo& in, int block, bool replacing = true,
            float previous = 0.0f) {
    const int frames = int(in.L.size());
    TStereo out{std::vector<float>(in.L.size(), previous),
                std::vector<float>(in.L.size(), previous)};
    for (int pos = 0; pos < frames; pos += block) {
        const int n = std::min(block, frames - pos);
        float* inputs[2] = {const_cast<float*>(&in.L[std::size_t(pos)]),
                            const_cast<float*>(&in.R[std::size_t(pos)])};
        float* outputs[2] = {&out.L[std::size_t(pos)], &out.R[std::size_t(pos)]};
        if (replacing)
            plugin.ProcessReplacing(inputs, outputs, n);
        else
            plugin.Effect->process(plugin.Effect, inputs, outputs, n);
    }
    return out;
}

TStereo signal(int frames) {
    return {testSignal(frames, 0), testSignal(frames, 1)};
}

class AudioPath : public PluginTest {
protected:
    void SetUp() override {
        PluginTest::SetUp();
        Plugin->Dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
        Plugin->Dispatch(effMainsChanged, 0, 1);
        set(*Plugin, Volume, 127);
    }
    void allUnitsOn() {
        set(*Plugin, FxPower, 1);
        for (TParam on : {ReverbOn, DistOn, PhsOn, DlyOn, ChrsOn, XFltOn, EqOn})
            set(*Plugin, on, 1);
        set(*Plugin, ModOn, 1);
        set(*Plugin, Src1, 1);
        set(*Plugin, Dst1, 56); // "DlyLFBK"
    }
};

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
    bool different = false;
    for (std::size_t i = 0; i < in.L.size(); ++i)
        different |= outputs[0].L[i] != in.L[i];
    EXPECT_TRUE(different);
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
    for (int i = 0; i < kLag; ++i)
        ASSERT_EQ(out.L[std::size_t(i)], 0.0f);
    for (std::size_t i = kLag; i < in.L.size(); ++i) {
        ASSERT_EQ(out.L[i], in.L[i - kLag]) << i;
        ASSERT_EQ(out.R[i], in.R[i - kLag]) << i;
    }
}

TEST_F(AudioPath, AllUnitsOffGivesTheDelayedInput) {
    set(*Plugin, FxPower, 1);
    const TStereo in = signal(10000);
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
    TStereo in{std::vector<float>(44100, 0.9f), std::vector<float>(44100, -1.1f)};
    const TStereo out = run(*Plugin, in, 512);
    const double mean = (std::fabs(out.L.back()) + std::fabs(out.R.back())) * 0.5;
    EXPECT_NEAR(mean, 0.75, 1e-4);
}

TEST_F(AudioPath, A48kHzRateGives48SampleSubBlocks) {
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
    const TStereo out = run(*Plugin, in, 20000);
    for (std::size_t i = kLag; i < in.L.size(); ++i)
        ASSERT_EQ(out.L[i], in.L[i - kLag]) << i;
}

// A host thread sets parameters (every one of them, and "FX Reset" again and again) while the
// audio thread processes blocks: nothing a block is using may be freed under it.
TEST_F(AudioPath, ParametersChangeSafelyWhileAudioRuns) {
    allUnitsOn();
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        const TStereo in = signal(512);
        TStereo out = in;
        float* inputs[2] = {const_cast<float*>(in.L.data()), const_cast<float*>(in.R.data())};
        float* outputs[2] = {out.L.data(), out.R.data()};
        while (!stop.load())
            Plugin->ProcessReplacing(inputs, outputs, 512);
    });
    std::uint32_t state = 99;
    auto random = [&] {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) / float(1 << 24);
    };
    for (int round = 0; round < 1000; ++round) {
        const int index = int(random() * 327.0f) % 327;
        Plugin->Set(index == 2 || index == 4 ? 10 : index, random()); // keep mute and bypass off
        if (round % 500 == 0)
            set(*Plugin, TParam{301, 0, 100}, 100); // "FX Reset"
    }
    stop = true;
    audio.join();
    // The instance still produces finite audio.
    const TStereo out = run(*Plugin, signal(4410), 441);
    for (float y : out.L)
        ASSERT_TRUE(std::isfinite(y));
}

} // namespace
} // namespace brindle::test
