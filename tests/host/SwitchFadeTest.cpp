// Switches thrown while a tone plays, through brindle.so as a host drives it: bypass, mute,
// "FxPower" and each unit's on/off fade over a few milliseconds instead of stepping, so the
// largest sample-to-sample step near the switch stays within 2.5 times the tone's own and the
// level never overshoots the louder side; once the fade is over the output is exactly what the
// setting gives when held. The output gate ends a reverb tail once, with a fade.

#include "host/PluginHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace brindle::test {
namespace {

constexpr double kRate = 44100.0;
constexpr int kBlock = 512;
constexpr int kSwitchBlock = 40;                // the switch comes before this host block
constexpr int kBlocks = 80;                     // 0.93 s
constexpr int kSwitchAt = kSwitchBlock * kBlock; // first sample of the block after the switch
constexpr int kWindow = int(0.020 * kRate);     // the fade, the lag and a margin

// Plug-in index and real range of a parameter.
struct TParam {
    int Index;
    double Min, Max;
};
constexpr TParam Volume{0, 0, 127}, Mute{2, 0, 1}, Bypass{4, 0, 1}, FxPower{10, 0, 1},
    ReverbOn{22, 0, 1}, PhsOn{84, 0, 1}, ChrsOn{134, 0, 1}, XFltOn{163, 0, 1},
    ProcessType{300, 0, 32}, PhaserIndex{15, 0, 12}, ChorusIndex{17, 0, 12};

void set(TInstance& plugin, TParam p, double real) {
    plugin.Set(p.Index, float((real - p.Min) / (p.Max - p.Min)));
}

struct TSetting {
    TParam Param;
    double Real;
};

// A session at 44.1 kHz, "Volume" full and the effects on.
void Start(TInstance& plugin) {
    plugin.Dispatch(effSetSampleRate, 0, 0, nullptr, float(kRate));
    plugin.Dispatch(effSetBlockSize, 0, kBlock);
    plugin.Dispatch(effMainsChanged, 0, 1);
    set(plugin, Volume, 127);
    set(plugin, FxPower, 1);
}

// A 440 Hz sine at -12 dBFS through a started instance, Switch(plugin) called before block
// kSwitchBlock; the left output.
template <class F> std::vector<float> RenderSwitching(TInstance& plugin, F Switch) {
    std::vector<float> in(kBlock), outL(kBlock), outR(kBlock), left;
    for (int block = 0; block < kBlocks; ++block) {
        if (block == kSwitchBlock)
            Switch(plugin);
        for (int i = 0; i < kBlock; ++i) {
            const double t = double(block * kBlock + i) / kRate;
            in[std::size_t(i)] = float(0.25 * std::sin(2.0 * M_PI * 440.0 * t));
        }
        float* inputs[2] = {in.data(), in.data()};
        float* outputs[2] = {outL.data(), outR.data()};
        plugin.ProcessReplacing(inputs, outputs, kBlock);
        left.insert(left.end(), outL.begin(), outL.end());
    }
    return left;
}

// The tone through an instance set to Before, switched to After.
std::vector<float> Render(const std::vector<TSetting>& Before, const std::vector<TSetting>& After) {
    TInstance plugin;
    Start(plugin);
    for (const TSetting& s : Before)
        set(plugin, s.Param, s.Real);
    return RenderSwitching(plugin, [&](TInstance& p) {
        for (const TSetting& s : After)
            set(p, s.Param, s.Real);
    });
}

double LargestStep(const std::vector<float>& y, int From, int To) {
    double step = 0.0;
    for (int i = std::max(1, From); i < To; ++i)
        step = std::max(step, double(std::fabs(y[std::size_t(i)] - y[std::size_t(i - 1)])));
    return step;
}

double Peak(const std::vector<float>& y, int From, int To) {
    double peak = 0.0;
    for (int i = From; i < To; ++i)
        peak = std::max(peak, double(std::fabs(y[std::size_t(i)])));
    return peak;
}

// Around the switch: no sample-to-sample step beyond 2.5 times the steady signal's on either
// side, and no peak above the louder side's.
void ExpectNoStepOrOvershoot(const std::vector<float>& y) {
    const int settled = kSwitchAt + kWindow;
    const double steady = std::max(LargestStep(y, kSwitchAt - 8000, kSwitchAt),
                                   LargestStep(y, settled, settled + 8000));
    ASSERT_GT(steady, 0.0);
    EXPECT_LE(LargestStep(y, kSwitchAt, settled), 2.5 * steady);
    const double louder =
        std::max(Peak(y, kSwitchAt - 8000, kSwitchAt), Peak(y, settled, settled + 8000));
    EXPECT_LE(Peak(y, kSwitchAt, settled), 1.02 * louder);
}

struct TSwitchCase {
    const char* Name;
    std::vector<TSetting> Before, After;
};

const TSwitchCase kSwitches[] = {
    {"Bypass on, reverb on", {{ReverbOn, 1}}, {{Bypass, 1}}},
    {"Bypass off, reverb on", {{ReverbOn, 1}, {Bypass, 1}}, {{Bypass, 0}}},
    {"Mute on", {{ReverbOn, 1}}, {{Mute, 1}}},
    {"Mute off", {{ReverbOn, 1}, {Mute, 1}}, {{Mute, 0}}},
    {"FxPower off, reverb on", {{ReverbOn, 1}}, {{FxPower, 0}}},
    {"FxPower on, reverb on", {{ReverbOn, 1}, {FxPower, 0}}, {{FxPower, 1}}},
    {"Reverb on", {}, {{ReverbOn, 1}}},
    {"Reverb off", {{ReverbOn, 1}}, {{ReverbOn, 0}}},
    {"Phaser on", {}, {{PhsOn, 1}}},
    {"Phaser off", {{PhsOn, 1}}, {{PhsOn, 0}}},
    {"Chorus on", {}, {{ChrsOn, 1}}},
    {"XFilter on", {}, {{XFltOn, 1}}},
    {"Parallel: reverb off beside the chorus", {{ProcessType, 1}, {ReverbOn, 1}, {ChrsOn, 1}},
     {{ReverbOn, 0}}},
    {"Parallel: the only unit off", {{ProcessType, 1}, {PhsOn, 1}}, {{PhsOn, 0}}},
    {"Series to parallel", {{ReverbOn, 1}, {ChrsOn, 1}, {PhsOn, 1}}, {{ProcessType, 1}}},
    {"Parallel to series", {{ProcessType, 1}, {ReverbOn, 1}, {ChrsOn, 1}}, {{ProcessType, 0}}},
    {"Order: the phaser moved behind the reverb", {{ReverbOn, 1}, {PhsOn, 1}}, {{PhaserIndex, 6}}},
    {"Order: the chorus moved behind the reverb", {{ReverbOn, 1}, {ChrsOn, 1}}, {{ChorusIndex, 6}}},
};

TEST(SwitchFade, SwitchesDuringPlaybackFadeWithoutAStepOrAnOvershoot) {
    for (const TSwitchCase& c : kSwitches) {
        SCOPED_TRACE(c.Name);
        const std::vector<float> y = Render(c.Before, c.After);
        ExpectNoStepOrOvershoot(y);
    }
}

// A program chosen while the tone plays: the output dips for a few milliseconds around the
// moment the new program's values arrive instead of stepping from one sound to the other.
TEST(SwitchFade, ProgramChangesWhilePlayingDipInsteadOfStepping) {
    const std::pair<int, int> changes[] = {{1, 65}, {0, 60}, {60, 0}, {47, 1}, {97, 121}, {19, 44}};
    for (const auto& [from, to] : changes) {
        SCOPED_TRACE(std::to_string(from) + " to " + std::to_string(to));
        TInstance plugin;
        Start(plugin);
        plugin.Dispatch(effSetProgram, 0, from);
        const std::vector<float> y = RenderSwitching(
            plugin, [to = to](TInstance& p) { p.Dispatch(effSetProgram, 0, to); });
        ExpectNoStepOrOvershoot(y);
    }
}

// After the fade the switched instance sounds exactly like one that held the new setting, where
// the new setting leaves no memory behind: the plain input, silence, or the units all off.
TEST(SwitchFade, AfterTheFadeTheOutputIsExactlyTheHeldSetting) {
    const struct {
        const char* Name;
        std::vector<TSetting> Before, After;
    } cases[] = {
        {"Bypass on", {{ReverbOn, 1}, {PhsOn, 1}}, {{Bypass, 1}}},
        {"Mute on", {{ReverbOn, 1}}, {{Mute, 1}}},
        {"FxPower off", {{ReverbOn, 1}, {ChrsOn, 1}}, {{FxPower, 0}}},
        {"The only unit off", {{PhsOn, 1}}, {{PhsOn, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::vector<float> switched = Render(c.Before, c.After);
        std::vector<TSetting> held = c.Before;
        held.insert(held.end(), c.After.begin(), c.After.end());
        const std::vector<float> reference = Render(held, {});
        for (std::size_t i = kSwitchAt + kWindow; i < switched.size(); ++i)
            ASSERT_EQ(switched[i], reference[i]) << "sample " << i;
    }
}

// A tone, then a long silence through the reverb: the output gate lets the whole tail through
// and closes once at its end (before, the tail's last seconds switched between sound and digital
// silence every millisecond), fading out instead of stepping to zero.
TEST(OutputGate, ALongReverbTailEndsOnceAndSmoothly) {
    TInstance plugin;
    Start(plugin);
    set(plugin, ReverbOn, 1);
    constexpr int kToneBlocks = 40, kTotalBlocks = 2600; // 0.46 s of tone, 30 s in all
    std::vector<float> in(kBlock), outL(kBlock), outR(kBlock), y;
    for (int block = 0; block < kTotalBlocks; ++block) {
        for (int i = 0; i < kBlock; ++i) {
            const double t = double(block * kBlock + i) / kRate;
            in[std::size_t(i)] =
                block < kToneBlocks ? float(0.25 * std::sin(2.0 * M_PI * 440.0 * t)) : 0.0f;
        }
        float* inputs[2] = {in.data(), in.data()};
        float* outputs[2] = {outL.data(), outR.data()};
        plugin.ProcessReplacing(inputs, outputs, kBlock);
        y.insert(y.end(), outL.begin(), outL.end());
    }
    // Milliseconds of the tail (44 samples each) that are all digital zero, and the changes from
    // sound to zero.
    constexpr int kMs = 44;
    int closes = 0, lastSound = -1;
    bool zero = false;
    for (int ms = kToneBlocks * kBlock / kMs; (ms + 1) * kMs <= int(y.size()); ++ms) {
        bool allZero = true;
        for (int i = ms * kMs; i < (ms + 1) * kMs; ++i)
            allZero = allZero && y[std::size_t(i)] == 0.0f;
        closes += allZero && !zero;
        zero = allZero;
        if (!allZero)
            lastSound = ms;
    }
    EXPECT_EQ(closes, 1);
    ASSERT_GT(lastSound, 0);
    ASSERT_LT(lastSound + 1, int(y.size()) / kMs) << "the tail never ended";
    // The last milliseconds before the close fade: no step larger than the gate's threshold.
    const int end = (lastSound + 1) * kMs;
    EXPECT_LT(LargestStep(y, end - 10 * kMs, end + kMs), 0.0005);
}

} // namespace
} // namespace brindle::test
