// Several instances in one process, each driven from its own thread as a DAW runs a session. An
// instance's block never waits on another instance, and the shared parameter descriptors stay
// intact for readers while other instances open and close. The Threads prefix marks the tests
// that the ThreadSanitizer tree runs.

#include "host/PluginHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace brindle::test {
namespace {

// A host that can hold one instance inside its block: the time request every block makes is
// answered only when the test lets it go.
struct TGateHost {
    std::mutex Mutex;
    std::condition_variable Changed;
    std::atomic<AEffect*> Held{nullptr};
    bool Entered = false;
    bool Released = false;
    VstTimeInfo Time{};

    static TGateHost& Instance() {
        static TGateHost host;
        return host;
    }

    static std::intptr_t Callback(AEffect* effect, std::int32_t opcode, std::int32_t /*index*/,
                                  std::intptr_t /*value*/, void* /*ptr*/, float /*opt*/) {
        TGateHost& host = Instance();
        if (opcode == audioMasterVersion)
            return 2400;
        if (opcode != audioMasterGetTime)
            return 0;
        if (effect && effect == host.Held.load()) {
            std::unique_lock lock(host.Mutex);
            host.Entered = true;
            host.Changed.notify_all();
            // Bounded, so a plug-in that serialises its instances fails the test instead of
            // hanging it.
            host.Changed.wait_for(lock, std::chrono::seconds(10), [&] { return host.Released; });
        }
        return reinterpret_cast<std::intptr_t>(&host.Time);
    }
};

struct TBlock {
    std::vector<float> L = std::vector<float>(256, 0.25f), R = std::vector<float>(256, -0.25f);
    std::vector<float> OutL = std::vector<float>(256), OutR = std::vector<float>(256);
    void Run(TInstance& plugin) {
        float* in[2] = {L.data(), R.data()};
        float* out[2] = {OutL.data(), OutR.data()};
        plugin.ProcessReplacing(in, out, 256);
    }
};

void start(TInstance& plugin) {
    plugin.Dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
    plugin.Dispatch(effMainsChanged, 0, 1);
}

TEST(ThreadsInstances, AnInstanceHeldInsideItsBlockDoesNotStallAnother) {
    ASSERT_NE(TPluginLibrary::Instance().Handle, nullptr) << dlerror();
    TGateHost& host = TGateHost::Instance();
    TInstance held(TPluginLibrary::Instance().VSTPluginMain, &TGateHost::Callback);
    TInstance other(TPluginLibrary::Instance().VSTPluginMain, &TGateHost::Callback);
    ASSERT_NE(held.Effect, nullptr);
    ASSERT_NE(other.Effect, nullptr);
    start(held);
    start(other);
    host.Held = held.Effect;

    std::thread audio([&] {
        TBlock block;
        block.Run(held);
    });
    {
        std::unique_lock lock(host.Mutex);
        host.Changed.wait(lock, [&] { return host.Entered; });
    }
    // The held instance sits inside its block; the other one runs blocks of its own and changes
    // parameters and programs meanwhile.
    TBlock block;
    for (int i = 0; i < 20; ++i) {
        block.Run(other);
        other.Set(10 + i, 0.5f);
        other.Dispatch(effSetProgram, 0, i % 4);
    }
    bool othersRanWhileHeld = false;
    {
        std::lock_guard lock(host.Mutex);
        othersRanWhileHeld = !host.Released;
        host.Released = true;
    }
    host.Changed.notify_all();
    audio.join();
    host.Held = nullptr;
    EXPECT_TRUE(othersRanWhileHeld);
}

// One thread opens and closes instances of the plug-in again and again while another reads the
// parameter names of an instance that stays open: every name read is the registered one.
TEST(ThreadsInstances, NamesStayWhileOtherInstancesOpenAndClose) {
    ASSERT_NE(TPluginLibrary::Instance().Handle, nullptr) << dlerror();
    TInstance reader;
    ASSERT_NE(reader.Effect, nullptr);
    const int count = reader.Effect->numParams;
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back(reader.Text(effGetParamName, i));

    std::atomic<bool> stop{false};
    std::thread churn([&] {
        for (int round = 0; round < 12; ++round) {
            TInstance instance;
            start(instance);
        }
        stop = true;
    });
    int mismatches = 0, reads = 0;
    while (!stop.load() || reads < count) {
        const int i = reads++ % count;
        mismatches += reader.Text(effGetParamName, i) != names[std::size_t(i)];
    }
    churn.join();
    EXPECT_EQ(mismatches, 0);
}

} // namespace
} // namespace brindle::test
