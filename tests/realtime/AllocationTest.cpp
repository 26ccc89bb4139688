// The audio thread never allocates or frees memory. This test program replaces the global
// operator new and delete; they count on a thread only while that thread is inside an audio call
// of brindle.so (the library's own allocations resolve to these functions, as they would to a
// host's). Parameter, program, chunk and rate changes come from a control thread, some of them
// while the audio thread is held inside a block, so that the block after it applies them.

#include "host/PluginHarness.h"
#include "host/VstEventList.h"
#include "tools/brindle/ClapHost.h"
#include "tools/brindle/LoopFeeder.h"
#include "tools/brindle/Lv2Host.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <execinfo.h>
#include <fstream>
#include <functional>
#include <mutex>
#include <new>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

// After the others: X11's headers define names such as Status.
#include "engine/XServer.h"

namespace {

thread_local bool counting = false;
std::atomic<long> allocations{0}, frees{0};

// With BRINDLE_ALLOC_TRACE set, the stack of every counted call goes to standard error.
void trace() {
    static const bool wanted = std::getenv("BRINDLE_ALLOC_TRACE") != nullptr;
    if (!wanted)
        return;
    counting = false;
    void* frames[32];
    const int n = backtrace(frames, 32);
    backtrace_symbols_fd(frames, n, 2);
    [[maybe_unused]] const auto written = write(2, "----\n", 5);
    counting = true;
}

void* allocate(std::size_t size, std::size_t alignment = 0) {
    if (counting) {
        ++allocations;
        trace();
    }
    void* p = alignment > alignof(std::max_align_t)
                  ? std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment)
                  : std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    return p;
}

void release(void* p) noexcept {
    if (!p)
        return;
    if (counting) {
        ++frees;
        trace();
    }
    std::free(p);
}

} // namespace

void* operator new(std::size_t n) {
    return allocate(n);
}
void* operator new[](std::size_t n) {
    return allocate(n);
}
void* operator new(std::size_t n, std::align_val_t a) {
    return allocate(n, std::size_t(a));
}
void* operator new[](std::size_t n, std::align_val_t a) {
    return allocate(n, std::size_t(a));
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept {
    release(p);
}
void operator delete[](void* p) noexcept {
    release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    release(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    release(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    release(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    release(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    release(p);
}

namespace brindle::test {
namespace {

constexpr int kBlock = 512;
constexpr int kMute = 2, kBypass = 4, kFirstEngineParam = 10;

// Parameters left alone by the random changes: mute and bypass would skip the rack.
bool randomised(int index) {
    return index != kMute && index != kBypass;
}

constexpr auto kGateBound = std::chrono::seconds(20);

// Holds the audio thread inside a block (in its time request) while the control thread acts.
struct TGate {
    std::mutex Mutex;
    std::condition_variable Changed;
    bool Armed = false, Inside = false, Done = false, TimedOut = false;
    VstTimeInfo Time{};

    static TGate& Instance() {
        static TGate gate;
        return gate;
    }
    static std::intptr_t Callback(AEffect*, std::int32_t opcode, std::int32_t, std::intptr_t, void*,
                                  float) {
        TGate& gate = Instance();
        if (opcode == audioMasterVersion)
            return 2400;
        if (opcode != audioMasterGetTime)
            return 0;
        std::unique_lock lock(gate.Mutex);
        if (gate.Armed) {
            gate.Inside = true;
            gate.Changed.notify_all();
            // Bounded: a call made meanwhile that waits for this block would otherwise hang the
            // test; the block goes on and the test fails instead.
            if (!gate.Changed.wait_for(lock, kGateBound, [&] { return gate.Done; }))
                gate.TimedOut = true;
            gate.Armed = gate.Inside = gate.Done = false;
        }
        gate.Time.sampleRate = 44100.0;
        gate.Time.tempo = 120.0;
        gate.Time.flags = kVstTempoValid;
        return reinterpret_cast<std::intptr_t>(&gate.Time);
    }
};

// Each scenario runs twice: as a host runs the plug-in that never shows its editor, and after the
// editor has been opened and closed again (every change then also marks the editor's notices).
class RealtimeAllocations : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        ASSERT_NE(TPluginLibrary::Instance().Handle, nullptr) << dlerror();
        Plugin =
            std::make_unique<TInstance>(TPluginLibrary::Instance().VSTPluginMain, &TGate::Callback);
        ASSERT_NE(Plugin->Effect, nullptr);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < kBlock; ++i)
                In[c][std::size_t(i)] = float(0.3 * std::sin(0.01 * (i + 1) * (c + 1)));
        if (GetParam())
            OpenEditorOnce();
        allocations = 0;
        frees = 0;
    }
    // The editor in a window of the test's X server, idled and closed, as a user takes a look.
    void OpenEditorOnce() {
        if (!XServer::Dpy)
            GTEST_SKIP() << "no X server (Xvfb) for the editor";
        Display* dpy = XServer::Dpy;
        const Window parent =
            XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 800, 400, 0, 0, 0);
        XMapWindow(dpy, parent);
        XSync(dpy, False);
        ASSERT_EQ(Plugin->Dispatch(effEditOpen, 0, 0,
                                   reinterpret_cast<void*>(static_cast<std::uintptr_t>(parent))),
                  1);
        for (int i = 0; i < 3; ++i)
            Plugin->Dispatch(effEditIdle);
        Plugin->Dispatch(effEditClose);
        XDestroyWindow(dpy, parent);
        XSync(dpy, False);
    }
    void TearDown() override { Plugin.reset(); }

    // One block on a thread of its own, counted; Meanwhile runs on this thread while the block
    // is held inside, so its changes wait for the next block.
    void Block(const std::function<void()>& Meanwhile = {}) {
        TGate& gate = TGate::Instance();
        if (Meanwhile) {
            std::lock_guard lock(gate.Mutex);
            gate.Armed = true;
        }
        std::thread audio([&] {
            float* in[2] = {In[0].data(), In[1].data()};
            float* out[2] = {Out[0].data(), Out[1].data()};
            counting = true;
            Plugin->ProcessReplacing(in, out, kBlock);
            counting = false;
        });
        if (Meanwhile) {
            {
                std::unique_lock lock(gate.Mutex);
                gate.Changed.wait_for(lock, kGateBound, [&] { return gate.Inside; });
            }
            Meanwhile();
            {
                std::lock_guard lock(gate.Mutex);
                gate.Done = true;
            }
            gate.Changed.notify_all();
        }
        audio.join();
        std::lock_guard lock(gate.Mutex);
        EXPECT_FALSE(gate.TimedOut) << "the calls made during the block waited for it";
        gate.TimedOut = false;
    }
    void Blocks(int count) {
        for (int i = 0; i < count; ++i)
            Block();
    }
    void HeavyRack() {
        const std::pair<int, float> settings[] = {
            {0, 1.0f},   {10, 1.0f},  {22, 1.0f},  {45, 1.0f},  {84, 1.0f},  {109, 1.0f},
            {134, 1.0f}, {163, 1.0f}, {215, 1.0f}, {233, 1.0f}, {306, 1.0f}, {307, 1.0f}};
        for (auto [index, value] : settings)
            Plugin->Set(index, value);
        for (int slot = 0; slot < 16; ++slot) {
            Plugin->Set(252 + 3 * slot, float(1 + slot % 6) / 12.0f);
            Plugin->Set(253 + 3 * slot, float(1 + 7 * slot) / 256.0f);
            Plugin->Set(254 + 3 * slot, 0.6f);
        }
    }
    // A session at 44.1 kHz with the heavy rack running, nothing counted yet.
    void StartHeavyRack() {
        Plugin->Dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
        Plugin->Dispatch(effMainsChanged, 0, 1);
        HeavyRack();
        Blocks(4);
        allocations = 0;
        frees = 0;
    }
    void RandomChanges(std::uint32_t& state, int count) {
        const int params = Plugin->Effect->numParams;
        for (int i = 0; i < count; ++i) {
            state = state * 1664525u + 1013904223u;
            const int index = kFirstEngineParam + int(state >> 8) % (params - kFirstEngineParam);
            state = state * 1664525u + 1013904223u;
            if (randomised(index))
                Plugin->Set(index, float(state >> 8) / float(1 << 24));
        }
    }
    void ExpectNothingCounted(const char* what) {
        EXPECT_EQ(allocations.load(), 0) << what;
        EXPECT_EQ(frees.load(), 0) << what;
        allocations = 0;
        frees = 0;
    }

    std::unique_ptr<TInstance> Plugin;
    std::array<std::vector<float>, 2> In{std::vector<float>(kBlock), std::vector<float>(kBlock)};
    std::array<std::vector<float>, 2> Out{std::vector<float>(kBlock), std::vector<float>(kBlock)};
};

TEST_P(RealtimeAllocations, SteadyHeavyRack) {
    Plugin->Dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
    Plugin->Dispatch(effMainsChanged, 0, 1);
    HeavyRack();
    Blocks(200); // the first block applies every parameter
    ExpectNothingCounted("steady processing");
}

TEST_P(RealtimeAllocations, EveryParameterChangedWhileBlocksRun) {
    Plugin->Dispatch(effMainsChanged, 0, 1);
    HeavyRack();
    Blocks(4);
    std::uint32_t state = 7;
    for (int round = 0; round < 60; ++round) {
        Block([&] { RandomChanges(state, 40); });
        Block();
    }
    // Every parameter once, one block each, in index order.
    for (int index = kFirstEngineParam; index < Plugin->Effect->numParams; ++index)
        if (randomised(index))
            Block([&] { Plugin->Set(index, 1.0f - Plugin->Get(index)); });
    Blocks(2);
    ExpectNothingCounted("parameter changes");
}

TEST_P(RealtimeAllocations, ProgramChangesAndChunkLoads) {
    Plugin->Dispatch(effMainsChanged, 0, 1);
    std::uint32_t state = 11;
    for (int program = 1; program < 4; ++program) {
        Plugin->Dispatch(effSetProgram, 0, program);
        HeavyRack();
        RandomChanges(state, 300);
    }
    Plugin->Dispatch(effSetProgram, 0, 0);
    HeavyRack();
    Blocks(4);
    for (int round = 0; round < 12; ++round) {
        Block([&] { Plugin->Dispatch(effSetProgram, 0, round % 4); });
        Blocks(2);
    }
    ExpectNothingCounted("program changes");
    void* chunk = nullptr;
    const std::intptr_t size = Plugin->Dispatch(effGetChunk, 0, 0, &chunk);
    const std::vector<std::uint8_t> copy(static_cast<std::uint8_t*>(chunk),
                                         static_cast<std::uint8_t*>(chunk) + (chunk ? size : 0));
    for (int round = 0; round < 6; ++round) {
        Plugin->Dispatch(effSetChunk, 0, std::intptr_t(copy.size()),
                         const_cast<std::uint8_t*>(copy.data()));
        Blocks(2);
    }
    ExpectNothingCounted("chunk loads");

    // A second bank with other values and program names too long to fit a string's own
    // storage; loads made while a block runs leave their names and refresh to the next block.
    char name[] = "A program name longer than any short string";
    Plugin->Dispatch(effSetProgramName, 0, 0, name);
    RandomChanges(state, 300);
    const std::intptr_t otherSize = Plugin->Dispatch(effGetChunk, 0, 0, &chunk);
    const std::vector<std::uint8_t> other(static_cast<std::uint8_t*>(chunk),
                                          static_cast<std::uint8_t*>(chunk) +
                                              (chunk ? otherSize : 0));
    Plugin->Dispatch(effSetChunk, 0, std::intptr_t(copy.size()),
                     const_cast<std::uint8_t*>(copy.data()));
    Blocks(2);
    allocations = 0;
    frees = 0;
    for (int round = 0; round < 6; ++round) {
        const std::vector<std::uint8_t>& bank = round % 2 ? copy : other;
        Block([&] {
            Plugin->Dispatch(effSetChunk, 0, std::intptr_t(bank.size()),
                             const_cast<std::uint8_t*>(bank.data()));
        });
        Blocks(2);
    }
    ExpectNothingCounted("chunk loads while a block runs");
}

// MIDI data entry drives every parameter of the default map's 63 NRPNs (filter and curve types
// among them) through many values: the events arrive through effProcessEvents and are applied
// inside the blocks, both counted on the audio thread.
TEST_P(RealtimeAllocations, NrpnDataEntryOverEveryDefaultNrpn) {
    StartHeavyRack();
    brindle::TVstEventList events;
    for (int round = 0; round < 10; ++round)
        for (int nrpn = 0; nrpn < 63; ++nrpn) {
            events.Clear();
            const int value = (round * 37 + nrpn * 11) % 128;
            events.Add(0, 0xB0, 99, 0);                       // NRPN number, high 7 bits
            events.Add(0, 0xB0, 98, std::uint8_t(nrpn));      // low 7 bits
            events.Add(1, 0xB0, 6, std::uint8_t(value));      // data entry, high
            events.Add(2, 0xB0, 38, std::uint8_t(value / 2)); // data entry, low
            vst::VstEvents* list = events.List();
            std::thread audio([&] {
                float* in[2] = {In[0].data(), In[1].data()};
                float* out[2] = {Out[0].data(), Out[1].data()};
                counting = true;
                Plugin->Dispatch(effProcessEvents, 0, 0, list);
                Plugin->ProcessReplacing(in, out, kBlock);
                counting = false;
            });
            audio.join();
        }
    ExpectNothingCounted("NRPN data entry");
}

// A thread of the host's changes parameters as fast as it can while blocks run back to back.
TEST_P(RealtimeAllocations, AHostThreadStormDuringBlocks) {
    StartHeavyRack();
    std::atomic<bool> stop{false};
    std::thread storm([&] {
        std::uint32_t state = 23;
        while (!stop.load())
            RandomChanges(state, 10);
    });
    std::thread audio([&] {
        float* in[2] = {In[0].data(), In[1].data()};
        float* out[2] = {Out[0].data(), Out[1].data()};
        counting = true;
        for (int block = 0; block < 200; ++block)
            Plugin->ProcessReplacing(in, out, kBlock);
        counting = false;
    });
    audio.join();
    stop.store(true);
    storm.join();
    ExpectNothingCounted("a host-thread storm");
}

// Resident memory of this process in bytes.
long ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// What changes on other threads reaches the editor as marks of a fixed size: with the editor
// closed (or never idled), a million changes leave memory where it was.
TEST_P(RealtimeAllocations, AMillionChangesWithTheEditorClosedKeepMemoryFlat) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "memory is measured in the other builds (a million calls under ThreadSanitizer "
                    "take minutes and show no race the storms do not)";
#endif
    constexpr int kVolume = 0;
    Plugin->Dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
    Plugin->Dispatch(effMainsChanged, 0, 1);
    Blocks(2);
    for (int i = 0; i < 1000; ++i) // the first changes settle whatever they prepare
        Plugin->Set(kVolume, i % 2 ? 0.5f : 0.6f);
    const long before = ResidentBytes();
    for (int i = 0; i < 1'000'000; ++i)
        Plugin->Set(kVolume, i % 2 ? 0.5f : 0.6f);
    const long grown = ResidentBytes() - before;
    EXPECT_LT(grown, 1L << 20) << "resident memory grew by " << grown << " bytes";
}

TEST_P(RealtimeAllocations, RateChangesFollowedByProcessing) {
    Plugin->Dispatch(effMainsChanged, 0, 1);
    HeavyRack();
    Blocks(4);
    for (float rate : {96000.0f, 48000.0f, 44100.0f, 96000.0f}) {
        Plugin->Dispatch(effMainsChanged, 0, 0);
        Plugin->Dispatch(effSetSampleRate, 0, 0, nullptr, rate);
        Plugin->Dispatch(effMainsChanged, 0, 1);
        Blocks(50);
        ExpectNothingCounted("processing after a rate change");
    }
}

// The distortion's oversampling chosen in the menu while a block runs, and kept through rate
// changes: the next blocks run the curves at the new factor on memory prepared with the rate.
TEST_P(RealtimeAllocations, OversamplingChosenWhileBlocksRun) {
    TTestHooks* hooks = TPluginLibrary::Instance().Hooks;
    if (!hooks)
        GTEST_SKIP() << "brindle.so built without test hooks";
    StartHeavyRack();
    for (const char* factor : {"4x", "2x", "1x", "4x"}) {
        const char* path[] = {"Oversampling", factor};
        Block([&] { EXPECT_TRUE(hooks->ChooseMenuItem(Plugin->Effect, path, 2)); });
        allocations = 0;
        frees = 0;
        Blocks(20);
        ExpectNothingCounted(factor);
    }
    for (float rate : {192000.0f, 22050.0f, 44100.0f}) {
        Plugin->Dispatch(effMainsChanged, 0, 0);
        Plugin->Dispatch(effSetSampleRate, 0, 0, nullptr, rate);
        Plugin->Dispatch(effMainsChanged, 0, 1);
        Blocks(20);
        ExpectNothingCounted("4x after a rate change");
    }
}

// The same changes made between two blocks and made while the first of them runs (so the
// second block applies them, on the audio thread, with memory prepared beforehand) give the
// same output bit for bit. Each round changes distinct parameters, so the order in which they
// are applied is the order in which they were made in both runs. Left out: "FX Reset" (a reset
// that a block applies waits for the next call from a host thread) and the modulation matrix,
// whose switch and slots the running block reads directly, so a write lands within that block.
bool readByTheBlock(int index) {
    constexpr int kModOn = 233, kFirstSlot = 252, kSlotParams = 48;
    return index == kModOn || (index >= kFirstSlot && index < kFirstSlot + kSlotParams);
}

TEST_P(RealtimeAllocations, ChangesAppliedByTheBlockSoundLikeChangesBetweenBlocks) {
    constexpr int kFxReset = 301;
    const auto script = [](int round) {
        std::vector<std::pair<int, float>> changes;
        std::uint32_t state = 1000u + std::uint32_t(round);
        std::vector<bool> used(327, false);
        while (changes.size() < 25) {
            state = state * 1664525u + 1013904223u;
            const int index = kFirstEngineParam + int((state >> 8) % 317u);
            state = state * 1664525u + 1013904223u;
            if (used[std::size_t(index)] || !randomised(index) || index == kFxReset ||
                readByTheBlock(index))
                continue;
            used[std::size_t(index)] = true;
            changes.push_back({index, float(state >> 8) / float(1 << 24)});
        }
        return changes;
    };
    std::vector<float> outputs[2];
    for (int run = 0; run < 2; ++run) {
        Plugin =
            std::make_unique<TInstance>(TPluginLibrary::Instance().VSTPluginMain, &TGate::Callback);
        Plugin->Dispatch(effMainsChanged, 0, 1);
        HeavyRack();
        Blocks(2);
        for (int round = 0; round < 40; ++round) {
            const auto changes = script(round);
            const auto make = [&] {
                for (auto [index, value] : changes)
                    Plugin->Set(index, value);
            };
            if (run == 0) {
                Block();
                make();
            } else {
                Block(make);
            }
            outputs[run].insert(outputs[run].end(), Out[0].begin(), Out[0].end());
            outputs[run].insert(outputs[run].end(), Out[1].begin(), Out[1].end());
        }
        Blocks(1);
        outputs[run].insert(outputs[run].end(), Out[0].begin(), Out[0].end());
    }
    ASSERT_EQ(outputs[0].size(), outputs[1].size());
    for (std::size_t i = 0; i < outputs[0].size(); ++i)
        ASSERT_EQ(outputs[0][i], outputs[1][i]) << "sample " << i;
    ExpectNothingCounted("changes applied by blocks");
}

// `brindle edit --audio` calls the feeder from the device's callback: it allocates nothing there
// either, whatever the device's buffer size.
TEST_P(RealtimeAllocations, TheLoopFeederOfTheEditCommand) {
    Plugin->Dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
    Plugin->Dispatch(effMainsChanged, 0, 1);
    std::vector<float> loop(2 * 3000);
    for (std::size_t i = 0; i < loop.size(); ++i)
        loop[i] = float(0.2 * std::sin(0.003 * double(i)));
    brindle::cli::TLoopFeeder feeder(
        loop, 2, kBlock,
        [](void* Context, float** Inputs, float** Outputs, std::int32_t Frames) {
            static_cast<TInstance*>(Context)->ProcessReplacing(Inputs, Outputs, Frames);
        },
        Plugin.get());
    std::vector<float> device(2 * 4096);
    std::thread audio([&] {
        counting = true;
        for (const int frames : {64, 1000, 4096, 1, 777, 2048})
            feeder.Fill(device.data(), frames);
        counting = false;
    });
    audio.join();
    ExpectNothingCounted("feeder");
    EXPECT_NE(feeder.Position(), 0);
}

// Parameters whose change rebuilds an oscillator: LFO waves and the channel modes, which set the
// right LFOs' waves again.
bool rebuildsOscillator(const std::string& name) {
    return name.ends_with("Wave") || name.ends_with("ChnMode");
}

// brindle.clap's process over 200 blocks, each with eight parameter changes at spread frames and
// controller messages between them, counting the audio thread's heap calls. With WavesOnly
// every change rebuilds an oscillator, flipping between two values, so one block changes the
// same LFO back and forth several times.
void processClapBlocksWithChanges(bool WavesOnly) {
    cli::TClapHost host(BRINDLE_CLAP_PATH, cli::THostOptions{});
    host.StartSession();
    const std::pair<const char*, float> rack[] = {{"FxPower", 1.0f},
                                                  {"Reverb On", 1.0f},
                                                  {"ChrsOn", 1.0f},
                                                  {"DlyOn", 1.0f},
                                                  {"PhsOn", 1.0f},
                                                  {"EQ Power Switch", 1.0f},
                                                  {"Dist Power Switch", 1.0f},
                                                  {"XFilter On/Off", 1.0f}};
    for (const auto& [name, value] : rack)
        for (int p = 0; p < host.ParamCount(); ++p)
            if (host.ParamName(p) == name)
                host.SetParameter(p, value);
    constexpr int kFrames = 512;
    std::vector<float> inL(kFrames), inR(kFrames), outL(kFrames), outR(kFrames);
    for (int i = 0; i < kFrames; ++i)
        inL[std::size_t(i)] = inR[std::size_t(i)] = float(0.3 * std::sin(0.01 * i));
    float* in[2] = {inL.data(), inR.data()};
    float* out[2] = {outL.data(), outR.data()};
    clap::clap_audio_buffer input{in, nullptr, 2, 0, 0}, output{out, nullptr, 2, 0, 0};

    // Every block: eight parameter changes at spread frames, with controller messages between.
    struct TBlockEvents {
        std::array<clap::clap_event_param_value, 8> Params{};
        std::array<clap::clap_event_midi, 8> Midi{};
        std::array<const clap::clap_event_header*, 16> List{};
    } events;
    clap::clap_input_events inEvents{
        &events, [](const clap::clap_input_events*) -> std::uint32_t { return 16; },
        [](const clap::clap_input_events* list, std::uint32_t i) {
            return static_cast<TBlockEvents*>(list->ctx)->List[i];
        }};
    clap::clap_output_events outEvents{
        nullptr,
        [](const clap::clap_output_events*, const clap::clap_event_header*) { return true; }};
    clap::clap_process data{};
    data.steady_time = -1;
    data.frames_count = kFrames;
    data.audio_inputs = &input;
    data.audio_outputs = &output;
    data.audio_inputs_count = data.audio_outputs_count = 1;
    data.in_events = &inEvents;
    data.out_events = &outEvents;

    std::uint32_t state = 7;
    const auto next = [&state] { return state = state * 1664525u + 1013904223u; };
    for (int block = 0; block < 200; ++block) {
        for (std::size_t e = 0; e < 8; ++e) {
            const std::uint32_t frame = std::uint32_t(e * 60 + next() % 50);
            int p = 0;
            do
                p = int(next() >> 8) % host.ParamCount();
            while (!randomised(int(host.ParamInfo(p).id)) ||
                   (WavesOnly && !rebuildsOscillator(host.ParamInfo(p).name)));
            const auto& info = host.ParamInfo(p);
            auto& change = events.Params[e];
            change.header = {sizeof change, frame, clap::kCoreEventSpace, clap::kEventParamValue,
                             0};
            change.param_id = info.id;
            change.note_id = -1;
            const double share = WavesOnly ? double(next() % 2) : double(next() >> 8) / (1 << 24);
            change.value = info.min_value + share * (info.max_value - info.min_value);
            auto& midi = events.Midi[e];
            midi.header = {sizeof midi, frame + 1, clap::kCoreEventSpace, clap::kEventMidi, 0};
            midi.data[0] = 0xB0;
            midi.data[1] = std::uint8_t(1 + next() % 100);
            midi.data[2] = std::uint8_t(next() % 128);
            events.List[2 * e] = &change.header;
            events.List[2 * e + 1] = &midi.header;
        }
        const clap::clap_plugin* plugin = &host.Plugin();
        std::thread audio([&] {
            counting = true;
            plugin->process(plugin, &data);
            counting = false;
        });
        audio.join();
        // Off the audio thread, as a host's main thread does between blocks.
        host.RunMainThreadCallback();
        host.FlushParams();
    }
    EXPECT_EQ(allocations.load(), 0);
    EXPECT_EQ(frees.load(), 0);
}

// The events reach the engine on the audio thread, which allocates nothing for them.
TEST(RealtimeClapAllocations, ProcessWithChangesAndMidiInsideBlocks) {
    processClapBlocksWithChanges(false);
}

// Wave and channel-mode changes back and forth inside each block: the oscillators' pools keep a
// member ready for every change.
TEST(RealtimeClapAllocations, WaveChangesBackAndForthInsideBlocks) {
    processClapBlocksWithChanges(true);
}

// brindle.lv2's run with control ports moved and MIDI messages in its atom input every block:
// the ports and events reach the engine on the audio thread, which allocates nothing for them
// (the worker prepares again, off the audio thread, what they used up).
TEST(RealtimeLv2Allocations, RunWithMovedPortsAndMidi) {
    cli::THostOptions options;
    cli::TLv2Host host(BRINDLE_LV2_PATH, options);
    // The units switched on through their ports before activation, as a host restoring a
    // session sets them.
    for (const char* name : {"FxPower", "Reverb On", "ChrsOn", "DlyOn", "PhsOn", "EQ Power Switch",
                             "Dist Power Switch", "XFilter On/Off"})
        for (int p = 0; p < host.ParamCount(); ++p)
            if (host.ParamName(p) == name)
                host.SetParameter(p, 1.0f);
    host.StartSession();
    const int frames = options.BlockSize;
    const std::size_t size = std::size_t(frames);
    std::vector<float> inL(size), inR(size), outL(size), outR(size);
    for (int i = 0; i < frames; ++i)
        inL[std::size_t(i)] = inR[std::size_t(i)] = float(0.3 * std::sin(0.01 * i));
    float* in[2] = {inL.data(), inR.data()};
    float* out[2] = {outL.data(), outR.data()};
    std::uint32_t state = 11;
    const auto next = [&state] { return state = state * 1664525u + 1013904223u; };
    for (int block = 0; block < 200; ++block) {
        for (int e = 0; e < 8; ++e) {
            int p = 0;
            do
                p = int(next() >> 8) % host.ParamCount();
            while (!randomised(host.ParamNumber(p)));
            host.SetParameter(p, float(next() >> 8) / float(1 << 24));
            host.QueueMidi(e * 60 + int(next() % 50), 0xB0, std::uint8_t(1 + next() % 100),
                           std::uint8_t(next() % 128));
        }
        host.PrepareRun(in, out, frames);
        std::thread audio([&] {
            counting = true;
            host.Run(frames);
            counting = false;
        });
        audio.join();
        host.FinishRun(frames);
    }
    EXPECT_EQ(allocations.load(), 0);
    EXPECT_EQ(frees.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Editor, RealtimeAllocations, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& test) {
                             return test.param ? "OpenedOnce" : "NeverOpened";
                         });

} // namespace
} // namespace brindle::test
