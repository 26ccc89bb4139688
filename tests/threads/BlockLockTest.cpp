// The audio thread never waits for the instance lock: while a host thread holds it (as a load
// or a rate change between blocks does), a block gives silence and drops its MIDI instead of
// waiting, and the next block with the lock free goes on as if nothing happened.

#include "engine/Brindle.h"
#include "host/VstEventList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace brindle {
namespace {

constexpr int kFrames = 256;
// Bounds a block that would wait for the lock: the test then fails instead of hanging.
constexpr auto kHangBound = std::chrono::seconds(20);

struct TBlockIO {
    std::vector<float> InL = std::vector<float>(kFrames, 0.25f);
    std::vector<float> InR = std::vector<float>(kFrames, -0.25f);
    std::vector<float> OutL = std::vector<float>(kFrames, 1.0f);
    std::vector<float> OutR = std::vector<float>(kFrames, 1.0f);

    void Run(TBrindle& Plugin) {
        float* in[2] = {InL.data(), InR.data()};
        float* out[2] = {OutL.data(), OutR.data()};
        Plugin.processReplacing(in, out, kFrames);
    }
    double Peak() const {
        double peak = 0.0;
        for (std::size_t i = 0; i < OutL.size(); ++i)
            peak = std::max({peak, double(std::fabs(OutL[i])), double(std::fabs(OutR[i]))});
        return peak;
    }
};

std::unique_ptr<TBrindle> StartedInstance() {
    auto plugin = std::make_unique<TBrindle>();
    plugin->setAudioMaster(nullptr);
    plugin->dispatcher(vst::effSetSampleRate, 0, 0, nullptr, 44100.0f);
    plugin->dispatcher(vst::effSetBlockSize, 0, kFrames, nullptr, 0.0f);
    plugin->dispatcher(vst::effMainsChanged, 0, 1, nullptr, 0.0f);
    return plugin;
}

TEST(AudioThreadLock, ABlockThatFindsTheLockTakenGivesSilenceAndNeverWaits) {
    auto plugin = StartedInstance();
    TBlockIO io;
    for (int i = 0; i < 4; ++i)
        io.Run(*plugin); // past the one-millisecond lag: the input is heard
    ASSERT_GT(io.Peak(), 0.1);

    std::atomic<bool> held{false}, release{false};
    std::thread host([&] {
        plugin->Lock();
        held.store(true);
        while (!release.load())
            std::this_thread::yield();
        plugin->Unlock();
    });
    while (!held.load())
        std::this_thread::yield();
    // A program change arrives with the skipped block; it is dropped with it.
    TVstEventList events;
    events.Add(0, 0xC0, 5, 0);
    auto audio = std::async(std::launch::async, [&] {
        plugin->processEvents(events.List());
        io.Run(*plugin);
    });
    const bool returned = audio.wait_for(kHangBound) == std::future_status::ready;
    const double skippedPeak = io.Peak();
    release.store(true);
    host.join();
    audio.get();
    ASSERT_TRUE(returned) << "the block waited for the lock";
    EXPECT_EQ(skippedPeak, 0.0);
    EXPECT_EQ(plugin->SkippedBlockCount(), 1u);

    io.Run(*plugin);
    EXPECT_GT(io.Peak(), 0.1);
    EXPECT_EQ(plugin->getProgram(), 0);
    EXPECT_EQ(plugin->SkippedBlockCount(), 1u);
    // The same event with a block that runs does change the program.
    plugin->processEvents(events.List());
    io.Run(*plugin);
    io.Run(*plugin);
    EXPECT_EQ(plugin->getProgram(), 5);
}

} // namespace
} // namespace brindle
