#pragma once
// Loads the built brindle.so through dlopen as a host does, with a host callback that records
// every call, and wraps one instance for the tests.

#include "host/AEffect.h"
#include "host/TestHooks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <dlfcn.h>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace brindle::test {

// The output lags the input by one millisecond: 44 samples at 44100 Hz.
inline constexpr int kLag = 44;

using namespace brindle::vst;

struct THostCall {
    AEffect* Effect;
    std::int32_t Opcode;
    std::int32_t Index;
    std::intptr_t Value;
    float Opt;
};

// The recording host; the recorder is reset by each fixture. Calls may come from an audio
// thread of a test while the test's own thread calls too.
struct TRecordingHost {
    std::intptr_t VersionAnswer = 2400;
    VstTimeInfo Time{};
    std::vector<THostCall> Calls;
    std::mutex Mutex;

    static TRecordingHost& Instance() {
        static TRecordingHost host;
        return host;
    }
    void Reset() {
        VersionAnswer = 2400;
        Time = VstTimeInfo{};
        Time.sampleRate = 44100.0;
        Time.tempo = 120.0;
        Time.flags = kVstTempoValid;
        Calls.clear();
    }
    int Count(std::int32_t opcode) const {
        int n = 0;
        for (const THostCall& call : Calls)
            n += call.Opcode == opcode;
        return n;
    }

    static std::intptr_t Callback(AEffect* effect, std::int32_t opcode, std::int32_t index,
                                  std::intptr_t value, void* /*ptr*/, float opt) {
        TRecordingHost& host = Instance();
        std::lock_guard lock(host.Mutex);
        host.Calls.push_back({effect, opcode, index, value, opt});
        switch (opcode) {
        case audioMasterVersion:
            return host.VersionAnswer;
        case audioMasterGetTime:
            return reinterpret_cast<std::intptr_t>(&host.Time);
        default:
            return 0;
        }
    }
};

// The plug-in library, loaded once for the whole test program (hosts keep it loaded too).
struct TPluginLibrary {
    void* Handle = nullptr;
    PluginEntryProc VSTPluginMain = nullptr;
    PluginEntryProc Main = nullptr;
    TTestHooks* Hooks = nullptr; // null unless the library was built with test hooks

    static TPluginLibrary& Instance() {
        static TPluginLibrary library = [] {
            TPluginLibrary lib;
            lib.Handle = dlopen(BRINDLE_SO_PATH, RTLD_NOW | RTLD_LOCAL);
            if (lib.Handle) {
                lib.VSTPluginMain =
                    reinterpret_cast<PluginEntryProc>(dlsym(lib.Handle, "VSTPluginMain"));
                lib.Main = reinterpret_cast<PluginEntryProc>(dlsym(lib.Handle, "main"));
                using HooksProc = TTestHooks* (*)();
                if (auto hooks =
                        reinterpret_cast<HooksProc>(dlsym(lib.Handle, "brindle_test_hooks")))
                    lib.Hooks = hooks();
            }
            return lib;
        }();
        return library;
    }
};

// One plug-in instance made through the entry with the recording host, closed at the end.
class TInstance {
public:
    explicit TInstance(PluginEntryProc entry = TPluginLibrary::Instance().VSTPluginMain)
        : Effect(entry ? entry(&TRecordingHost::Callback) : nullptr) {}
    // An instance attached to a host callback of the test's own.
    TInstance(PluginEntryProc entry, AudioMasterCallback host)
        : Effect(entry ? entry(host) : nullptr) {}
    ~TInstance() { Close(); }
    TInstance(const TInstance&) = delete;
    TInstance& operator=(const TInstance&) = delete;

    std::intptr_t Dispatch(std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0,
                           void* ptr = nullptr, float opt = 0.0f) {
        return Effect->dispatcher(Effect, opcode, index, value, ptr, opt);
    }
    std::string Text(std::int32_t opcode, std::int32_t index = 0) {
        char buffer[256] = {};
        Dispatch(opcode, index, 0, buffer);
        return buffer;
    }
    float Get(std::int32_t index) { return Effect->getParameter(Effect, index); }
    void Set(std::int32_t index, float value) { Effect->setParameter(Effect, index, value); }
    void ProcessReplacing(float** in, float** out, std::int32_t frames) {
        Effect->processReplacing(Effect, in, out, frames);
    }
    std::intptr_t Close() {
        std::intptr_t answer = 0;
        if (Effect)
            answer = Effect->dispatcher(Effect, effClose, 0, 0, nullptr, 0.0f);
        Effect = nullptr;
        return answer;
    }

    AEffect* Effect;
};

// Fixture: a fresh recorder and one instance.
class PluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(TPluginLibrary::Instance().Handle, nullptr) << dlerror();
        Host().Reset();
        Plugin = std::make_unique<TInstance>();
        ASSERT_NE(Plugin->Effect, nullptr);
    }
    void TearDown() override { Plugin.reset(); }
    static TRecordingHost& Host() { return TRecordingHost::Instance(); }

    std::unique_ptr<TInstance> Plugin;
};

} // namespace brindle::test
