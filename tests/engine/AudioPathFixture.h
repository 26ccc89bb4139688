#pragma once
// What the audio path tests share: brindle.so loaded through dlopen at 44.1 kHz, the parameters
// they set with their real ranges, a test signal and a runner in host blocks of any size.

#include "host/PluginHarness.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace brindle::test {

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

inline void set(TInstance& plugin, TParam p, double real) {
    plugin.Set(p.Index, float((real - p.Min) / (p.Max - p.Min)));
}

// A signal without long silences: two sines and a little pseudo-random noise.
inline std::vector<float> testSignal(int frames, int channel) {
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
inline TStereo run(TInstance& plugin, const TStereo& in, int block, bool replacing = true,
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

inline TStereo signal(int frames) {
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

} // namespace brindle::test
