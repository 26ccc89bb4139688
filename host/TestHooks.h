#pragma once
// Test-only instrumentation of brindle.so, compiled only when BRINDLE_TEST_HOOKS is defined (never
// in release builds). Tests reach it through the exported symbol brindle_test_hooks, which
// exists only in such builds; no host call path can arm it.

#include "host/AEffect.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace brindle {

class TMidiControllerState;

// What the MIDI router received, and access to an instance's controller map and state.
struct TMidiTestHooks {
    static constexpr int kTraceLength = 4096;

    // Messages in the order the router got them (kind, data1, data2, channel); audio threads
    // write (each claims its own entry: instances on several threads share the trace), a test
    // reads after the block.
    std::atomic<int> TraceCount{0};
    std::array<std::array<std::int16_t, 4>, kTraceLength> Trace{};
    std::atomic<int> NoteOns{0}, NoteOffs{0};

    void Record(std::int16_t Kind, std::int16_t Data1, std::int16_t Data2, std::int16_t Channel) {
        int i = TraceCount.load();
        do {
            if (i >= kTraceLength)
                return;
        } while (!TraceCount.compare_exchange_weak(i, i + 1));
        Trace[std::size_t(i)] = {Kind, Data1, Data2, Channel};
    }
    void Reset() {
        TraceCount.store(0);
        NoteOns.store(0);
        NoteOffs.store(0);
    }

    // Map edits as the user-interface thread makes them, and reads of the instance's state.
    std::int32_t (*ReadMapBlock)(vst::AEffect*, const std::uint8_t* Data,
                                 std::size_t Size) = nullptr;
    std::int32_t (*WriteMapBlock)(vst::AEffect*, std::vector<std::uint8_t>* Stream) = nullptr;
    bool (*SaveMapFile)(vst::AEffect*, const char* Path) = nullptr;
    bool (*LoadMapFile)(vst::AEffect*, const char* Path) = nullptr;
    void (*BuildFullMap)(vst::AEffect*) = nullptr;
    void (*ResetMap)(vst::AEffect*) = nullptr;
    bool (*ControllerState)(vst::AEffect*, TMidiControllerState* Copy) = nullptr;
    // Instance mode 0..3, global mode 1..3.
    void (*SetResetModes)(vst::AEffect*, int Instance, int Global) = nullptr;
    std::uint64_t (*DroppedEvents)(vst::AEffect*) = nullptr;
};

struct TTestHooks {
    // Armed by a test: the next dispatcher operation (or setParameter) throws.
    std::atomic<bool> ThrowInDispatcher{false};
    std::atomic<bool> ThrowInSetParameter{false};
    // Armed by a test: the next audio block throws inside the instance lock.
    std::atomic<bool> ThrowInProcess{false};
    // The x87 control word and MXCSR seen inside the most recent entry call.
    std::atomic<std::uint16_t> SeenControlWord{0};
    std::atomic<std::uint32_t> SeenMxcsr{0};
    TMidiTestHooks Midi;
    // The plug-in menu as the editor builds it: chooses the item at the captions of Path (Depth
    // of them); false when there is no such item.
    bool (*ChooseMenuItem)(vst::AEffect*, const char* const* Path, int Depth) = nullptr;
    // Reads the global options from the settings file again, as a new process would.
    void (*RereadGlobalOptions)() = nullptr;
    // How many messages, questions and dialogs the user-interface service was asked for (the
    // headless service, which serves while no editor window is open).
    std::size_t (*UserRequests)() = nullptr;
    // The notices the instance kept from loads the host started, taken.
    std::vector<std::string> (*TakeLoadNotices)(vst::AEffect*) = nullptr;
};

#ifdef BRINDLE_TEST_HOOKS
TTestHooks& TestHooks();
#endif

} // namespace brindle
