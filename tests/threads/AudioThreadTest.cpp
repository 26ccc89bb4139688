// An instance loaded through dlopen, its audio thread running blocks back to back while host
// threads change parameters, programs and the controller map, as a DAW does during playback.

#include "engine/AudioPathFixture.h"
#include "host/MidiFixture.h"
#include "host/UnitOrderFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace brindle::test {
namespace {

// A host thread sets parameters (every one of them, and "FX Reset" again and again) while the
// audio thread processes blocks: nothing a block is using may be freed under it.
TEST_F(AudioPath, ParametersChangeSafelyWhileAudioRuns) {
    allUnitsOn();
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        const TStereo in = signal(512);
        TStereo out = in;
        // The const_cast only fits the float** the call takes; the same 512-frame signal is played
        // on every block until stop is set.
        float* inputs[2] = {const_cast<float*>(in.L.data()), const_cast<float*>(in.R.data())};
        float* outputs[2] = {out.L.data(), out.R.data()};
        while (!stop.load())
            Plugin->ProcessReplacing(inputs, outputs, 512);
    });
    std::uint32_t state = 99;
    auto random = [&] {
        // A 32-bit linear congruential step from the fixed state 99, so every run sets the same
        // sequence of parameters and values.
        state = state * 1664525u + 1013904223u;
        // The top 24 bits over 2^24 give a value in [0, 1).
        return float(state >> 8) / float(1 << 24);
    };
    for (int round = 0; round < 1000; ++round) {
        // The % 327 keeps the index within 0..326 even if the float product rounds up to 327.
        const int index = int(random() * 327.0f) % 327;
        // Mute and bypass go to index 10 instead of being skipped, so each of the 1000 rounds
        // still writes one parameter.
        Plugin->Set(index == 2 || index == 4 ? 10 : index, random()); // keep mute and bypass off
        // True for rounds 0 and 500, so "FX Reset" is set twice while blocks run.
        if (round % 500 == 0)
            set(*Plugin, TParam{301, 0, 100}, 100); // "FX Reset"
    }
    // The thread must be joined before the final run so that run is not processing alongside the
    // audio thread.
    stop = true;
    audio.join();
    // The instance still produces finite audio.
    const TStereo out = run(*Plugin, signal(4410), 441);
    for (float y : out.L)
        ASSERT_TRUE(std::isfinite(y));
}

TEST_F(MidiSound, MapEditsWhileBlocksRunFullOfControllers) {
    TParamCtrlMap a, b;
    a.AddTarget(kSourceCC, kTargetParameter, kReverbMix, 20);
    a.AddTarget(kSourceCC, kTargetInternal, 7, 7);
    b.AddTarget(kSourceCC, kTargetParameter, kDelayMix, 20)->CurveType = 9;
    b.AddTarget(kSourceCC, kTargetParameter, kReverbMix, 21);
    b.AddTarget(kSourceCC, kTargetInternal, 10, 10);
    b.Rebuild();
    std::vector<std::uint8_t> blockA, blockB;
    // Both maps are written to bytes before the editor thread starts, so that thread only reads
    // finished blocks.
    WriteMapBlock(a, blockA);
    WriteMapBlock(b, blockB);
    std::atomic<bool> done{false};
    std::thread editor([&] {
        for (int i = 0; !done.load(); ++i) {
            // Odd passes load map a and even ones map b, so the mapping keeps switching under the
            // running blocks.
            const auto& block = i % 2 ? blockA : blockB;
            TMidiSession::Hooks()->ReadMapBlock(Plugin->Effect, block.data(), block.size());
        }
    });
    bool finite = true;
    for (int n = 0; n < 200; ++n) {
        TEventList events;
        for (int i = 0; i < 256; ++i)
            events.CC(i * 2, 20 + i % 2, (n + i) % 128).CC(i * 2, 7, 100).CC(i * 2, 10, i % 128);
        const TStereoBlock out = Run(events);
        for (float x : out.L)
            finite &= std::isfinite(x);
    }
    done.store(true);
    editor.join();
    EXPECT_TRUE(finite);
}

TEST_F(PluginTest, AudioThreadRunsWhileTheUserInterfaceChangesThings) {
    Plugin->Dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);
    Plugin->Dispatch(effSetBlockSize, 0, 1024);
    for (std::int32_t i = 0; i < Plugin->Effect->numParams; ++i) {
        Plugin->Text(effGetParamName, i);
        Plugin->Get(i);
    }
    Plugin->Dispatch(effMainsChanged, 0, 1);

    std::atomic<bool> running{true};
    std::thread audio([&] {
        std::vector<float> inL(1024, 0.25f), inR(1024, -0.25f), outL(1024), outR(1024);
        float* in[] = {inL.data(), inR.data()};
        float* out[] = {outL.data(), outR.data()};
        for (int block = 0; block < 400; ++block) {
            // 752 + 272 frames fill the 1024-frame block size in two uneven calls.
            Plugin->ProcessReplacing(in, out, 752);
            Plugin->ProcessReplacing(in, out, 272);
            // Blocks 0, 100, 200 and 300 suspend and 50, 150, 250 and 350 resume, so the last
            // switch leaves the instance on.
            if (block % 50 == 0) // suspend and resume from the audio thread, as some hosts do
                Plugin->Dispatch(effMainsChanged, 0, block % 100 == 0 ? 0 : 1);
        }
        // Clearing the flag from the audio thread ends the host loop below.
        running = false;
    });
    int round = 0;
    while (running) {
        // Steps of 7 touch 47 parameters, each set to one of ten values from 0 to 1 that shifts
        // every round.
        for (std::int32_t i = 0; i < 327; i += 7)
            Plugin->Set(i, float((i + round) % 10) / 9.0f);
        Plugin->Dispatch(effSetProgram, 0, round % 128);
        void* chunk = nullptr;
        Plugin->Dispatch(effGetChunk, 0, 0, &chunk);
        Plugin->Text(effGetParamDisplay, round % 327);
        ++round;
    }
    audio.join();
    // Mains on again after the thread so the program queries below find a running instance.
    Plugin->Dispatch(effMainsChanged, 0, 1);
    EXPECT_GE(Plugin->Dispatch(effGetProgram), 0);
    EXPECT_LT(Plugin->Dispatch(effGetProgram), 128);
}

TEST_F(UnitOrderTest, ProgramsChangedWhileBlocksRunKeepTheirOrders) {
    TInstance& plugin = *Plugin;
    StartSession(plugin);
    RunBlock(plugin);
    // Program 3 gets a reversed order, program 4 keeps the defaults.
    plugin.Dispatch(effSetProgram, 0, 3);
    const TOrder reversed = {1, 6, 4, 2, 3, 5, 0};
    for (int u = 0; u < kUnits; ++u)
        SetPosition(plugin, u, reversed[std::size_t(u)]);
    ASSERT_EQ(ReadOrder(plugin), reversed);
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        while (!stop.load())
            RunBlock(plugin);
    });
    for (int round = 0; round < 200; ++round)
        plugin.Dispatch(effSetProgram, 0, 3 + round % 2);
    stop.store(true);
    audio.join();
    RunBlock(plugin);
    plugin.Dispatch(effSetProgram, 0, 3);
    RunBlock(plugin);
    // Switching back must bring program 3's reversed order, not the order last running.
    EXPECT_EQ(ReadOrder(plugin), reversed);
    plugin.Dispatch(effSetProgram, 0, 4);
    RunBlock(plugin);
    EXPECT_EQ(ReadOrder(plugin), kDefaultOrder);
}

} // namespace
} // namespace brindle::test
