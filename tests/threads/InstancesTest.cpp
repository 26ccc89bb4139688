// Several instances in one process, each driven from its own thread as a DAW runs a session. An
// instance's block never waits on another instance, and the shared parameter descriptors stay
// intact for readers while other instances open and close.

#include "host/PluginHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <functional>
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

// One block of an instance made with TGateHost's callback, run on a thread of its own and held
// inside (at its time request) from construction until Release.
class THeldBlock {
public:
    explicit THeldBlock(TInstance& plugin) {
        TGateHost& host = TGateHost::Instance();
        {
            std::lock_guard lock(host.Mutex);
            host.Entered = host.Released = false;
        }
        host.Held = plugin.Effect;
        Audio = std::thread([&plugin] {
            TBlock block;
            block.Run(plugin);
        });
        std::unique_lock lock(host.Mutex);
        host.Changed.wait(lock, [&] { return host.Entered; });
    }
    ~THeldBlock() {
        if (Audio.joinable())
            Release();
    }
    // Lets the block end; answers whether it was still held until now (the gate's bound had not
    // run out).
    bool Release() {
        TGateHost& host = TGateHost::Instance();
        bool held = false;
        {
            std::lock_guard lock(host.Mutex);
            held = !host.Released;
            host.Released = true;
        }
        host.Changed.notify_all();
        Audio.join();
        host.Held = nullptr;
        return held;
    }

private:
    std::thread Audio;
};

TEST(ThreadsInstances, AnInstanceHeldInsideItsBlockDoesNotStallAnother) {
    ASSERT_NE(TPluginLibrary::Instance().Handle, nullptr) << dlerror();
    TInstance held(TPluginLibrary::Instance().VSTPluginMain, &TGateHost::Callback);
    TInstance other(TPluginLibrary::Instance().VSTPluginMain, &TGateHost::Callback);
    ASSERT_NE(held.Effect, nullptr);
    ASSERT_NE(other.Effect, nullptr);
    start(held);
    start(other);

    THeldBlock inside(held);
    // The held instance sits inside its block; the other one runs blocks of its own and changes
    // parameters and programs meanwhile.
    TBlock block;
    for (int i = 0; i < 20; ++i) {
        block.Run(other);
        other.Set(10 + i, 0.5f);
        other.Dispatch(effSetProgram, 0, i % 4);
    }
    EXPECT_TRUE(inside.Release());
}

std::vector<std::uint8_t> bankChunk(TInstance& plugin) {
    void* chunk = nullptr;
    const std::intptr_t size = plugin.Dispatch(effGetChunk, 0, 0, &chunk);
    const auto* bytes = static_cast<const std::uint8_t*>(chunk);
    return chunk ? std::vector<std::uint8_t>(bytes, bytes + size) : std::vector<std::uint8_t>{};
}

// A bank load made while the instance's block is held inside returns without waiting for the
// block; from the next block on the instance reads back and saves exactly the bank it loaded
// (values, program names, current program and all).
TEST(ThreadsInstances, AChunkLoadDoesNotWaitForTheRunningBlock) {
    ASSERT_NE(TPluginLibrary::Instance().Handle, nullptr) << dlerror();
    TInstance held(TPluginLibrary::Instance().VSTPluginMain, &TGateHost::Callback);
    ASSERT_NE(held.Effect, nullptr);
    start(held);
    const std::vector<std::uint8_t> before = bankChunk(held);
    held.Dispatch(effSetProgram, 0, 3);
    char name[] = "Loaded while held inside";
    held.Dispatch(effSetProgramName, 0, 0, name);
    for (int i = 30; i < 327; i += 4) // past the unit order, which a full refresh re-sorts
        held.Set(i, float(i % 9) / 8.0f);
    const std::vector<std::uint8_t> bank = bankChunk(held);
    std::vector<float> values;
    for (int i = 0; i < 327; ++i)
        values.push_back(held.Get(i));
    held.Dispatch(effSetChunk, 0, std::intptr_t(before.size()),
                  const_cast<std::uint8_t*>(before.data()));
    ASSERT_EQ(bankChunk(held), before);

    THeldBlock inside(held);
    held.Dispatch(effSetChunk, 0, std::intptr_t(bank.size()),
                  const_cast<std::uint8_t*>(bank.data()));
    EXPECT_TRUE(inside.Release());

    TBlock block;
    block.Run(held);
    EXPECT_EQ(held.Dispatch(effGetProgram), 3);
    EXPECT_EQ(held.Text(effGetProgramName), "Loaded while held inside");
    for (int i = 0; i < 327; ++i)
        EXPECT_EQ(held.Get(i), values[std::size_t(i)]) << "parameter " << i;
    EXPECT_EQ(bankChunk(held), bank);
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

// A host thread loads banks, saves them and storms parameters while the audio thread runs one
// instance's blocks without pause. The bank loaded last is the instance's state afterwards, as
// its saved form shows.
TEST(ThreadsInstances, ChunkLoadsAndParameterStormsWhileBlocksRun) {
    ASSERT_NE(TPluginLibrary::Instance().Handle, nullptr) << dlerror();
    TInstance plugin;
    ASSERT_NE(plugin.Effect, nullptr);
    start(plugin);
    std::vector<std::uint8_t> banks[2];
    banks[0] = bankChunk(plugin);
    for (int i = 10; i < 327; i += 3)
        plugin.Set(i, float(i % 11) / 10.0f);
    plugin.Dispatch(effSetProgram, 0, 5);
    for (int i = 11; i < 327; i += 5)
        plugin.Set(i, float(i % 7) / 6.0f);
    banks[1] = bankChunk(plugin);
    ASSERT_NE(banks[0], banks[1]);

    std::atomic<bool> loading{true};
    std::thread audio([&] {
        TBlock block;
        while (loading.load())
            block.Run(plugin);
        for (int i = 0; i < 4; ++i) // whatever the last load left for a block to apply
            block.Run(plugin);
    });
    std::uint32_t state = 11;
    float sum = 0.0f;
    constexpr int kRounds = 120;
    for (int round = 0; round < kRounds; ++round) {
        for (int k = 0; k < 25; ++k) {
            state = state * 1664525u + 1013904223u;
            plugin.Set(10 + int((state >> 8) % 317u), float(state >> 8) / float(1 << 24));
            sum += plugin.Get(int((state >> 4) % 327u));
        }
        if (round % 4 == 0)
            sum += float(bankChunk(plugin).size());
        auto& bank = banks[round % 2];
        plugin.Dispatch(effSetChunk, 0, std::intptr_t(bank.size()), bank.data());
    }
    loading = false;
    audio.join();
    EXPECT_GT(sum, 0.0f);
    EXPECT_EQ(bankChunk(plugin), banks[(kRounds - 1) % 2]);
}

// The host's window reads and renames programs while banks with other names load and the
// audio thread runs blocks, which take over names of loads that arrived during a block. Every
// name read is whole: one of the names the banks or the renames gave that program.
TEST(ThreadsInstances, ProgramNamesReadWhileBanksLoadAndBlocksRun) {
    ASSERT_NE(TPluginLibrary::Instance().Handle, nullptr) << dlerror();
    TInstance plugin;
    ASSERT_NE(plugin.Effect, nullptr);
    start(plugin);
    // Names longer than any short-string buffer, so a torn read shows as a wrong name or a
    // crash rather than passing by luck.
    const std::string names[3] = {"First bank, program name long enough for the heap",
                                  "Second bank, another name that lives on the heap",
                                  "Renamed by the host window, also on the heap"};
    std::vector<std::uint8_t> banks[2];
    for (int b = 0; b < 2; ++b) {
        for (int p = 0; p < 4; ++p) {
            plugin.Dispatch(effSetProgram, 0, p);
            std::string name = names[b];
            plugin.Dispatch(effSetProgramName, 0, 0, name.data());
        }
        banks[b] = bankChunk(plugin);
    }
    plugin.Dispatch(effSetProgram, 0, 0);

    std::atomic<bool> running{true};
    std::thread audio([&] {
        TBlock block;
        while (running.load())
            block.Run(plugin);
    });
    std::thread window([&] {
        char text[64];
        std::string rename = names[2];
        int round = 0;
        while (running.load()) {
            if (++round % 16 == 0)
                plugin.Dispatch(effSetProgramName, 0, 0, rename.data());
            for (int p = 0; p < 4; ++p) {
                std::fill(std::begin(text), std::end(text), '\0');
                plugin.Dispatch(effGetProgramNameIndexed, p, 0, text);
                const std::string read(text);
                EXPECT_TRUE(read == names[0].substr(0, read.size()) ||
                            read == names[1].substr(0, read.size()) ||
                            read == names[2].substr(0, read.size()))
                    << "program " << p << ": \"" << read << "\"";
                EXPECT_FALSE(read.empty());
            }
        }
    });
    for (int round = 0; round < 200; ++round) {
        auto& bank = banks[round % 2];
        plugin.Dispatch(effSetChunk, 0, std::intptr_t(bank.size()), bank.data());
    }
    running = false;
    audio.join();
    window.join();
}

// The calls a host makes to one instance between its blocks: parameter storms, program changes
// and chunk loads, chosen by the block number.
struct TScript {
    std::uint32_t Seed;
    static constexpr int kBlocks = 240;
    static constexpr int kFrames = 256;

    void Between(TInstance& plugin, int block) const {
        std::uint32_t state = Seed * 2654435761u + std::uint32_t(block) * 40503u;
        const auto next = [&] {
            state = state * 1664525u + 1013904223u;
            return state >> 8;
        };
        if (block == 0) { // every unit on, modulation running
            for (int on : {0, 10, 22, 45, 84, 109, 134, 163, 215, 233, 306})
                plugin.Set(on, 1.0f);
            plugin.Set(252, 1.0f / 12.0f);
            plugin.Set(253, 56.0f / 256.0f);
        }
        if (block % 3 == 0)
            for (int i = 0; i < 30; ++i) {
                const int index = 10 + int(next() % 317u);
                if (index != 2 && index != 4)
                    plugin.Set(index, float(next() % 1000u) / 999.0f);
            }
        if (block % 40 == 17)
            plugin.Dispatch(effSetProgram, 0, std::intptr_t(next() % 3u));
        if (block % 50 == 29) {
            void* chunk = nullptr;
            const std::intptr_t size = plugin.Dispatch(effGetChunk, 0, 0, &chunk);
            std::vector<std::uint8_t> copy(static_cast<std::uint8_t*>(chunk),
                                           static_cast<std::uint8_t*>(chunk) + (chunk ? size : 0));
            plugin.Dispatch(effSetChunk, 0, std::intptr_t(copy.size()), copy.data());
        }
    }
};

// Runs the script's blocks; Between(block) is made by `calls`, which the caller may hand to
// another thread, but always while this thread waits at that block boundary.
std::vector<float> runScript(TInstance& plugin, const TScript& script,
                             const std::function<void(std::function<void()>)>& calls) {
    start(plugin);
    std::vector<float> in(TScript::kFrames), out(TScript::kFrames), right(TScript::kFrames), all;
    for (int block = 0; block < TScript::kBlocks; ++block) {
        calls([&] { script.Between(plugin, block); });
        for (int i = 0; i < TScript::kFrames; ++i)
            in[std::size_t(i)] = float(
                0.3 * std::sin(0.013 * (block * TScript::kFrames + i) * (script.Seed % 5 + 1)));
        float* inputs[2] = {in.data(), in.data()};
        float* outputs[2] = {out.data(), right.data()};
        plugin.ProcessReplacing(inputs, outputs, TScript::kFrames);
        all.insert(all.end(), out.begin(), out.end());
        all.insert(all.end(), right.begin(), right.end());
    }
    return all;
}

// A third thread that makes other threads' between-block calls, one at a time.
class TCallThread {
public:
    // Hands Work to the call thread and waits until it is done.
    void Run(std::function<void()> Work) {
        std::unique_lock lock(Mutex);
        Queue.push_back(&Work);
        Changed.notify_all();
        Changed.wait(lock,
                     [&] { return std::find(Queue.begin(), Queue.end(), &Work) == Queue.end(); });
    }
    // Serves until Stop; between jobs it keeps a third instance busy with writes and loads.
    void Serve(TInstance& bystander) {
        std::uint32_t state = 5;
        for (;;) {
            std::function<void()>* work = nullptr;
            {
                std::unique_lock lock(Mutex);
                Changed.wait_for(lock, std::chrono::milliseconds(1),
                                 [&] { return Stopping || !Queue.empty(); });
                if (Queue.empty() && Stopping)
                    return;
                if (!Queue.empty())
                    work = Queue.front();
            }
            if (work) {
                (*work)();
                std::lock_guard lock(Mutex);
                Queue.erase(Queue.begin());
                Changed.notify_all();
                continue;
            }
            state = state * 1664525u + 1013904223u;
            bystander.Set(10 + int((state >> 8) % 317u), float(state >> 8) / float(1 << 24));
            if (state % 7u == 0)
                bystander.Dispatch(effSetChunk, 0, 0, nullptr);
        }
    }
    void Stop() {
        std::lock_guard lock(Mutex);
        Stopping = true;
        Changed.notify_all();
    }

private:
    std::mutex Mutex;
    std::condition_variable Changed;
    std::vector<std::function<void()>*> Queue;
    bool Stopping = false;
};

// Two instances on two threads, their between-block calls made by a third thread that also
// storms a third instance: each output is bit for bit the instance's output alone.
TEST(ThreadsInstances, InstancesOnTwoThreadsSoundAsTheyDoAlone) {
    ASSERT_NE(TPluginLibrary::Instance().Handle, nullptr) << dlerror();
    const TScript scripts[2] = {{3}, {8}};
    const auto direct = [](std::function<void()> work) { work(); };
    std::vector<float> alone[2];
    for (int k = 0; k < 2; ++k) {
        std::thread solo([&] {
            TInstance plugin;
            alone[k] = runScript(plugin, scripts[k], direct);
        });
        solo.join();
    }

    TInstance first, second, bystander;
    TCallThread calls;
    std::thread server([&] { calls.Serve(bystander); });
    std::vector<float> together[2];
    const auto viaServer = [&](std::function<void()> work) { calls.Run(std::move(work)); };
    std::thread a([&] { together[0] = runScript(first, scripts[0], viaServer); });
    std::thread b([&] { together[1] = runScript(second, scripts[1], viaServer); });
    a.join();
    b.join();
    calls.Stop();
    server.join();
    for (int k = 0; k < 2; ++k) {
        ASSERT_EQ(together[k].size(), alone[k].size());
        bool audible = false;
        for (std::size_t i = 0; i < alone[k].size(); ++i) {
            ASSERT_EQ(together[k][i], alone[k][i]) << "instance " << k << " sample " << i;
            audible |= alone[k][i] != 0.0f;
        }
        EXPECT_TRUE(audible);
    }
}

} // namespace
} // namespace brindle::test
