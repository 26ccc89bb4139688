// What a host's audio thread and its delay compensation rely on: the reported latency is the
// real one at every rate, bypass keeps it, and a failure inside a block never reaches the host.

#include "host/PluginHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace brindle::test {
namespace {

constexpr int kVolume = 0, kBypass = 4, kFxPower = 10;

struct TRun {
    std::vector<float> InL, L, R;
};

// A signal with impulses on a sine through the instance in host blocks of `block` frames.
TRun run(TInstance& plugin, int frames, int block) {
    TRun run{std::vector<float>(std::size_t(frames)), std::vector<float>(std::size_t(frames)),
             std::vector<float>(std::size_t(frames))};
    std::vector<float> inR(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        run.InL[std::size_t(i)] = float(0.4 * std::sin(0.05 * i) + (i % 97 == 0 ? 0.5 : 0.0));
        inR[std::size_t(i)] = float(0.3 * std::cos(0.02 * i));
    }
    for (int pos = 0; pos < frames; pos += block) {
        const int n = std::min(block, frames - pos);
        float* in[2] = {&run.InL[std::size_t(pos)], &inR[std::size_t(pos)]};
        float* outs[2] = {&run.L[std::size_t(pos)], &run.R[std::size_t(pos)]};
        plugin.ProcessReplacing(in, outs, n);
    }
    return run;
}

// The shift d for which the output is the input moved by d frames, once the volume ramp of the
// first milliseconds is over; -1 when there is none.
int measuredLag(const TRun& run) {
    for (int d = 0; d < 200; ++d) {
        bool match = true;
        for (std::size_t i = 600; i < run.L.size() && match; ++i)
            match = std::fabs(run.L[i] - run.InL[i - std::size_t(d)]) < 1e-6f;
        if (match)
            return d;
    }
    return -1;
}

class Realtime : public PluginTest, public ::testing::WithParamInterface<std::pair<float, int>> {};

// With bypass on (output = input) and with the units off at unity gain, the output is the input
// moved by exactly initialDelay frames: a host's delay compensation lines the track up.
TEST_P(Realtime, ReportedLatencyIsTheRealOneWithAndWithoutBypass) {
    const auto [rate, lag] = GetParam();
    Plugin->Dispatch(effSetSampleRate, 0, 0, nullptr, rate);
    Plugin->Dispatch(effMainsChanged, 0, 1);
    EXPECT_EQ(Plugin->Effect->initialDelay, lag);
    Plugin->Set(kVolume, 1.0f);
    Plugin->Set(kBypass, 1.0f);
    EXPECT_EQ(measuredLag(run(*Plugin, 2000, 300)), lag);
    EXPECT_EQ(Plugin->Effect->initialDelay, lag);

    TInstance plain;
    plain.Dispatch(effSetSampleRate, 0, 0, nullptr, rate);
    plain.Dispatch(effMainsChanged, 0, 1);
    plain.Set(kVolume, 1.0f);
    plain.Set(kFxPower, 0.0f);
    EXPECT_EQ(measuredLag(run(plain, 2000, 256)), lag);
}

INSTANTIATE_TEST_SUITE_P(Rates, Realtime,
                         ::testing::Values(std::pair{44100.0f, 44}, std::pair{48000.0f, 48}));

TEST_F(PluginTest, ARateChangeThatMovesTheLatencyTellsTheHost) {
    EXPECT_EQ(Plugin->Effect->initialDelay, 44);
    Plugin->Dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
    EXPECT_EQ(Host().Count(audioMasterIOChanged), 0); // unchanged: nothing to tell
    Plugin->Dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);
    EXPECT_EQ(Plugin->Effect->initialDelay, 48);
    EXPECT_EQ(Host().Count(audioMasterIOChanged), 1);
}

TEST_F(PluginTest, AFailureInsideABlockGivesSilenceAndTheNextBlockRuns) {
    TTestHooks* hooks = TPluginLibrary::Instance().Hooks;
    if (!hooks)
        GTEST_SKIP() << "brindle.so built without test hooks";
    Plugin->Dispatch(effMainsChanged, 0, 1);
    Plugin->Set(kVolume, 1.0f);
    Plugin->Set(kBypass, 1.0f);
    std::vector<float> in(512, 0.5f), outL(512, 7.0f), outR(512, 7.0f);
    float* inputs[2] = {in.data(), in.data()};
    float* outputs[2] = {outL.data(), outR.data()};
    hooks->ThrowInProcess = true;
    Plugin->ProcessReplacing(inputs, outputs, 512); // must not throw into the host
    for (float y : outL)
        ASSERT_EQ(y, 0.0f);
    // The same for the accumulating entry: nothing is added.
    hooks->ThrowInProcess = true;
    std::fill(outR.begin(), outR.end(), 7.0f);
    Plugin->Effect->process(Plugin->Effect, inputs, outputs, 512);
    for (float y : outR)
        ASSERT_EQ(y, 7.0f);
    // The instance is unlocked and whole: the next block is the bypassed input.
    Plugin->ProcessReplacing(inputs, outputs, 512);
    EXPECT_EQ(outL[511], 0.5f);
}

} // namespace
} // namespace brindle::test
