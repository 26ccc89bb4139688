// Faults a listener hears, seen from a host through brindle.so: a sample-rate change re-tunes
// every unit, a modulation slot rerouted beyond the destination list lets go of its former
// destination, runaway feedback loops settle below +6 dBFS, and long echoes come out on time.

#include "host/PluginHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace brindle::test {
namespace {

// Plug-in index and real range of a parameter.
struct TParam {
    int Index;
    double Min, Max;
};
struct TSetting {
    TParam Param;
    double Real;
};
// A named set of settings, one row of a table.
struct TCase {
    const char* Name;
    std::vector<TSetting> Settings;
};

constexpr TParam Volume{0, 0, 127}, FxPower{10, 0, 1}, PreShift{11, -2550, 2550},
    ReverbOn{22, 0, 1}, ReverbDelay{25, 0, 1270}, ReverbMode{27, 0, 64}, ReverbSize{28, 0, 1270},
    ReverbMix{31, 0, 200}, ReverbF1On{34, 0, 1}, DistOn{45, 0, 1}, DstLF1On{53, 0, 1},
    DstLF1C{55, 10, 16384}, PhsOn{84, 0, 1}, PhsMix{87, 0, 200}, PhsFBL{94, -200, 200},
    PhsFBR{95, -200, 200}, PhsLR{96, -200, 200}, PhsRL{97, -200, 200}, PhsShft{106, -2550, 2550},
    DlyOn{109, 0, 1}, DlyTimeUnit{110, 0, 1}, DlyMix{111, 0, 200}, DlyL{113, 1, 2048},
    DlyR{114, 1, 2048}, DlyLR{117, -200, 200}, DlyRL{118, -200, 200}, DlyLFBK{119, -200, 200},
    DlyRFBK{120, -200, 200}, DlyLFlt{121, 0, 1}, DlyLFC{122, 10, 16384}, ChrsOn{134, 0, 1},
    CrsMix{137, 0, 200}, CrsFBL{143, -200, 200}, CrsFBR{144, -200, 200}, ChrsLR{145, -200, 200},
    ChrsRL{146, -200, 200}, XFltOn{163, 0, 1}, XFltCount{164, 1, 8}, XFltL1C{168, 10, 16384},
    XFltShift{209, -2550, 2550}, EqOn{215, 0, 1}, EqMix{218, 0, 200}, EqLLow{221, -1024, 1024},
    EqLFrq{224, 1, 32767}, ModOn{233, 0, 1}, Lfo1Frq{234, -128, 60}, Src1{252, 0, 12},
    Dst1{253, 0, 256}, LimThreshold{302, 0, 8192}, LimEnabled{306, 0, 1}, OutFilterOn{308, 0, 1},
    OutFilterCutoff{310, 10, 16384}, CombCount{321, 0, 128}, AllpassCount{322, 0, 128};

void set(TInstance& plugin, TParam p, double real) {
    plugin.Set(p.Index, float((real - p.Min) / (p.Max - p.Min)));
}

void apply(TInstance& plugin, const std::vector<TSetting>& settings) {
    set(plugin, Volume, 127);
    set(plugin, FxPower, 1);
    for (const TSetting& s : settings)
        set(plugin, s.Param, s.Real);
}

struct TStereo {
    std::vector<float> L, R;
};

TStereo silence(int frames) {
    return {std::vector<float>(std::size_t(frames)), std::vector<float>(std::size_t(frames))};
}

// Two sines and a little pseudo-random noise per channel.
TStereo music(int frames) {
    TStereo x = silence(frames);
    std::uint32_t state = 77u;
    for (int i = 0; i < frames; ++i) {
        state = state * 1664525u + 1013904223u;
        const double noise = (state >> 8) / double(1 << 24) - 0.5;
        x.L[std::size_t(i)] = float(0.3 * std::sin(i * 0.031) + 0.05 * noise);
        x.R[std::size_t(i)] = float(0.3 * std::sin(i * 0.047) + 0.2 * std::sin(i * 0.0021));
    }
    return x;
}

// Uniform white noise at full scale on both channels, independent per channel.
TStereo loudNoise(int frames) {
    TStereo x = silence(frames);
    std::uint32_t state = 12345u;
    for (std::vector<float>* channel : {&x.L, &x.R})
        for (float& v : *channel) {
            state = state * 1664525u + 1013904223u;
            v = float((state >> 8) / double(1 << 23) - 1.0);
        }
    return x;
}

TStereo run(TInstance& plugin, const TStereo& in, int block = 512) {
    const int frames = int(in.L.size());
    TStereo out = silence(frames);
    for (int pos = 0; pos < frames; pos += block) {
        const int n = std::min(block, frames - pos);
        float* inputs[2] = {const_cast<float*>(&in.L[std::size_t(pos)]),
                            const_cast<float*>(&in.R[std::size_t(pos)])};
        float* outputs[2] = {&out.L[std::size_t(pos)], &out.R[std::size_t(pos)]};
        plugin.ProcessReplacing(inputs, outputs, n);
    }
    return out;
}

void start(TInstance& plugin, float rate) {
    plugin.Dispatch(effSetSampleRate, 0, 0, nullptr, rate);
    plugin.Dispatch(effMainsChanged, 0, 1);
}

// Index of the first frame with a magnitude above `level` on either channel, or -1.
long firstAbove(const TStereo& x, double level, std::size_t from = 0) {
    for (std::size_t i = from; i < x.L.size(); ++i)
        if (std::fabs(x.L[i]) > level || std::fabs(x.R[i]) > level)
            return long(i);
    return -1;
}

// Bit for bit from frame `from` on.
void expectSame(const TStereo& got, const TStereo& want, std::size_t from,
                const std::string& what) {
    for (std::size_t i = from; i < want.L.size(); ++i) {
        ASSERT_EQ(got.L[i], want.L[i]) << what << ", frame " << i;
        ASSERT_EQ(got.R[i], want.R[i]) << what << ", frame " << i;
    }
}

class SoundFaults : public PluginTest {};

// ---------------------------------------------------------------------------------------------
// Sample-rate change.

// An instance that ran at one rate and then moved to another (up or down) renders exactly what a
// new instance at the new rate renders, with the same latency: every length, coefficient and
// time constant that counts samples follows.
TEST_F(SoundFaults, ARateChangeRendersLikeANewInstanceAtThatRate) {
    const TCase cases[] = {
        {"reverb",
         {{ReverbOn, 1},
          {ReverbMode, 2},
          {ReverbSize, 640},
          {ReverbDelay, 200},
          {ReverbMix, 150},
          {ReverbF1On, 1}}},
        {"distortion", {{DistOn, 1}, {DstLF1On, 1}, {DstLF1C, 1000}}},
        {"chorus", {{ChrsOn, 1}, {CrsFBL, 100}}},
        {"phaser", {{PhsOn, 1}, {PhsShft, 100}}},
        {"delay",
         {{DlyOn, 1}, {DlyTimeUnit, 0}, {DlyL, 30}, {DlyR, 45}, {DlyLFlt, 1}, {DlyLFC, 2000}}},
        {"XFilter", {{XFltOn, 1}, {XFltCount, 4}, {XFltL1C, 1000}, {XFltShift, 50}}},
        {"EQ", {{EqOn, 1}, {EqLLow, 400}, {EqLFrq, 3000}}},
        {"output filter, limiter, pre-shift",
         {{OutFilterOn, 1},
          {OutFilterCutoff, 3000},
          {LimEnabled, 1},
          {LimThreshold, 200},
          {PreShift, 100}}},
        {"chorus and delay", {{DlyOn, 1}, {Lfo1Frq, 40}, {ChrsOn, 1}}},
        {"modulation", {{DlyOn, 1}, {ModOn, 1}, {Src1, 1}, {Dst1, 56}, {Lfo1Frq, 40}, {ChrsOn, 1}}},
    };
    const TStereo before = music(8820);
    const TStereo after = music(48000);
    const float rates[][2] = {{44100.0f, 96000.0f}, {96000.0f, 48000.0f}};
    for (const auto& rate : rates)
        for (const TCase& c : cases) {
            const std::string name = std::string(c.Name) + ", " + std::to_string(int(rate[0])) +
                                     " to " + std::to_string(int(rate[1])) + " Hz";
            TInstance moved;
            start(moved, rate[0]);
            apply(moved, c.Settings);
            run(moved, before);
            moved.Dispatch(effSetSampleRate, 0, 0, nullptr, rate[1]);
            const TStereo got = run(moved, after);

            TInstance fresh;
            start(fresh, rate[1]);
            apply(fresh, c.Settings);
            const TStereo want = run(fresh, after);

            ASSERT_GT(firstAbove(want, 0.01), 0) << name;
            expectSame(got, want, 0, name);
            EXPECT_EQ(moved.Effect->initialDelay, fresh.Effect->initialDelay) << name;
        }
}

// One comb, no diffusers, no pre-delay to speak of: a click comes back after the comb's length,
// which at 96 kHz is 96000 / 44100 times the tuning's 1116 samples.
TEST_F(SoundFaults, TheReverbsFirstCombTapFollowsTheRate) {
    const std::vector<TSetting> reverb = {{ReverbOn, 1},    {ReverbMode, 2},  {ReverbSize, 640},
                                          {ReverbDelay, 0}, {ReverbMix, 200}, {CombCount, 1},
                                          {AllpassCount, 0}};
    TStereo click = silence(9600);
    click.L[0] = click.R[0] = 1.0f;
    const long lag = 96, preDelay = 2;
    const long comb = long(96000.0 / 44100.0 * 1116.0);
    for (bool moved : {false, true}) {
        TInstance plugin;
        start(plugin, moved ? 44100.0f : 96000.0f);
        apply(plugin, reverb);
        if (moved) {
            run(plugin, silence(4410));
            plugin.Dispatch(effSetSampleRate, 0, 0, nullptr, 96000.0f);
        }
        const TStereo out = run(plugin, click);
        EXPECT_EQ(firstAbove(out, 0.0), lag + preDelay + comb) << (moved ? "moved" : "fresh");
    }
}

// ---------------------------------------------------------------------------------------------
// Modulation slots rerouted.

// A slot modulates the EQ's wet gain; rerouting it to "---" or to any number beyond the list
// gives the EQ its unmodulated gain back at once, so from then on the output equals that of an
// instance whose slot never pointed at the EQ.
TEST_F(SoundFaults, ReroutingASlotAnywhereOffTheListRestoresTheBaseValue) {
    const std::vector<TSetting> eq = {{EqOn, 1}, {EqMix, 200}, {ModOn, 1}, {Src1, 1}};
    const TStereo first = music(13230), second = music(8820);
    for (int destination : {0, 134, 200, 255}) {
        TInstance rerouted, reference;
        for (TInstance* plugin : {&rerouted, &reference}) {
            start(*plugin, 44100.0f);
            apply(*plugin, eq);
        }
        set(rerouted, Dst1, 108); // "EQ-Gain"
        set(reference, Dst1, destination);
        run(rerouted, first);
        run(reference, first);
        set(rerouted, Dst1, destination);
        const TStereo got = run(rerouted, second);
        const TStereo want = run(reference, second);
        // The first millisecond left the chain before the change; in the next one the gain
        // glides back from its modulated value to the base value.
        expectSame(got, want, 88, "destination " + std::to_string(destination));
    }
}

// ---------------------------------------------------------------------------------------------
// Runaway feedback.

// Worst-case loop gains, ten seconds of full-scale noise, then three seconds of silence. The
// loops may ring on by themselves, but never above +6 dBFS at the output.
TEST_F(SoundFaults, RunawayFeedbackStaysBelowSixDecibelsAboveFullScale) {
    const TCase cases[] = {
        {"delay +100 % / cross +100 %",
         {{DlyOn, 1},
          {DlyMix, 200},
          {DlyTimeUnit, 0},
          {DlyL, 300},
          {DlyR, 450},
          {DlyLFBK, 200},
          {DlyRFBK, 200},
          {DlyLR, 200},
          {DlyRL, 200}}},
        {"delay -100 % / cross -100 %",
         {{DlyOn, 1},
          {DlyMix, 200},
          {DlyTimeUnit, 0},
          {DlyL, 300},
          {DlyR, 450},
          {DlyLFBK, -200},
          {DlyRFBK, -200},
          {DlyLR, -200},
          {DlyRL, -200}}},
        {"chorus +100 % / cross +100 %",
         {{ChrsOn, 1}, {CrsMix, 200}, {CrsFBL, 200}, {CrsFBR, 200}, {ChrsLR, 200}, {ChrsRL, 200}}},
        {"chorus -100 % / cross +100 %",
         {{ChrsOn, 1},
          {CrsMix, 200},
          {CrsFBL, -200},
          {CrsFBR, -200},
          {ChrsLR, 200},
          {ChrsRL, 200}}},
        {"phaser 0.85 / default cross", {{PhsOn, 1}, {PhsMix, 200}, {PhsFBL, 170}, {PhsFBR, 170}}},
        {"phaser +100 % / cross +100 %",
         {{PhsOn, 1}, {PhsMix, 200}, {PhsFBL, 200}, {PhsFBR, 200}, {PhsLR, 200}, {PhsRL, 200}}},
        {"phaser -100 % / cross -100 %",
         {{PhsOn, 1}, {PhsMix, 200}, {PhsFBL, -200}, {PhsFBR, -200}, {PhsLR, -200}, {PhsRL, -200}}},
    };
    const int rate = 44100, loud = 10 * rate, quiet = 3 * rate;
    TStereo in = loudNoise(loud + quiet);
    std::fill(in.L.begin() + loud, in.L.end(), 0.0f);
    std::fill(in.R.begin() + loud, in.R.end(), 0.0f);
    const double ceiling = std::pow(10.0, 6.0 / 20.0);
    for (const TCase& c : cases) {
        TInstance plugin;
        start(plugin, float(rate));
        apply(plugin, c.Settings);
        const TStereo out = run(plugin, in, 1024);
        double peak = 0.0, peakAfter = 0.0, sumAfter = 0.0;
        for (std::size_t i = 0; i < out.L.size(); ++i)
            for (float y : {out.L[i], out.R[i]}) {
                ASSERT_TRUE(std::isfinite(y)) << c.Name << " frame " << i;
                peak = std::max(peak, double(std::fabs(y)));
                if (i >= std::size_t(loud + rate)) { // the last two seconds
                    peakAfter = std::max(peakAfter, double(std::fabs(y)));
                    sumAfter += double(y) * y;
                }
            }
        const double rmsAfter = std::sqrt(sumAfter / (4.0 * rate));
        std::printf("%-30s peak %+6.2f dBFS, after the input: peak %+7.2f dBFS, rms %+7.2f dBFS\n",
                    c.Name, 20 * std::log10(peak), 20 * std::log10(peakAfter + 1e-30),
                    20 * std::log10(rmsAfter + 1e-30));
        EXPECT_LE(peak, ceiling) << c.Name;
        EXPECT_LE(peakAfter, ceiling) << c.Name;
    }
}

// ---------------------------------------------------------------------------------------------
// Long echoes.

// A 3 s echo (720 ticks at 120 BPM: 3000 sub-blocks of 44 samples) of a single click comes out
// on its sample, and a second echo after as long again; new input 8 s in gets its own echo as
// late with nothing stale in between.
TEST_F(SoundFaults, ALongEchoComesOutOnTimeAndNothingStaleIsReplayed) {
    start(*Plugin, 44100.0f);
    apply(*Plugin, {{DlyMix, 200}, {DlyL, 720}, {DlyR, 720}, {DlyLFBK, 10}, {DlyRFBK, 10}});
    run(*Plugin, music(882));   // the volume ramps in on this, before the delay is on
    run(*Plugin, silence(441)); // and leaves the rings before the delay is on
    set(*Plugin, DlyOn, 1);
    run(*Plugin, silence(441)); // the delay fades in over 5 ms once switched on
    const long lag = 44, echo = 3000 * 44, again = 8 * 44100;
    TStereo in = silence(int(again + echo + 4410));
    in.L[0] = in.R[0] = 1.0f;
    in.L[std::size_t(again)] = in.R[std::size_t(again)] = 1.0f;
    const TStereo out = run(*Plugin, in);
    // The feedback gain scales the line's input too: echoes of 0.05 and 0.0025.
    EXPECT_EQ(firstAbove(out, 0.01, std::size_t(lag)), lag + echo);
    EXPECT_NEAR(out.L[std::size_t(lag + echo)], 0.05, 1e-3);
    EXPECT_EQ(firstAbove(out, 0.001, std::size_t(lag + echo + 1)), lag + 2 * echo);
    EXPECT_EQ(firstAbove(out, 0.0005, std::size_t(lag + 2 * echo + 1)), lag + again + echo);
    EXPECT_NEAR(out.L[std::size_t(lag + again + echo)], 0.05, 1e-3);
}

} // namespace
} // namespace brindle::test
