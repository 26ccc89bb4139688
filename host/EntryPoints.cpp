#include "host/EntryPoints.h"

#include "host/FPUGuard.h"
#include "host/PluginX.h"
#include "host/TestHooks.h"

#include <algorithm>
#include <stdexcept>

namespace brindle {

namespace {

// Records what the code inside an entry runs under, for the tests.
void NoteFloatingPointState() {
#ifdef BRINDLE_TEST_HOOKS
    TestHooks().SeenControlWord.store(ReadControlWord());
    TestHooks().SeenMxcsr.store(ReadMxcsr());
#endif
}

} // namespace

std::intptr_t DispatcherEntry(vst::AEffect* Effect, std::int32_t Opcode, std::int32_t Index,
                              std::intptr_t Value, void* Ptr, float Opt) {
    TFPUGuard guard;
    NoteFloatingPointState();
    AudioEffect* plugin = AudioEffect::FromEffect(Effect);
    if (!plugin)
        return 0;
    if (Opcode == vst::effClose) {
        // The object goes whatever close does: the host never uses this record again.
        std::intptr_t answer = 1;
        try {
            plugin->dispatcher(Opcode, Index, Value, Ptr, Opt);
        } catch (...) {
            answer = 0;
        }
        delete plugin;
        return answer;
    }
    try {
        return plugin->dispatcher(Opcode, Index, Value, Ptr, Opt);
    } catch (...) {
        return 0;
    }
}

void ProcessEntry(vst::AEffect* Effect, float** Inputs, float** Outputs, std::int32_t Frames) {
    TFPUGuard guard;
    NoteFloatingPointState();
    AudioEffect* plugin = AudioEffect::FromEffect(Effect);
    if (!plugin)
        return;
    try {
        plugin->process(Inputs, Outputs, Frames);
    } catch (...) {
        // Nothing may unwind into the host's audio thread; the block adds nothing.
    }
}

void ProcessReplacingEntry(vst::AEffect* Effect, float** Inputs, float** Outputs,
                           std::int32_t Frames) {
    TFPUGuard guard;
    NoteFloatingPointState();
    AudioEffect* plugin = AudioEffect::FromEffect(Effect);
    if (!plugin)
        return;
    try {
        plugin->processReplacing(Inputs, Outputs, Frames);
    } catch (...) {
        // Nothing may unwind into the host's audio thread; the block is silence.
        if (Outputs && Frames > 0)
            for (std::int32_t channel = 0; channel < Effect->numOutputs; ++channel)
                if (Outputs[channel])
                    std::fill_n(Outputs[channel], Frames, 0.0f);
    }
}

void SetParameterEntry(vst::AEffect* Effect, std::int32_t Index, float Value) {
    TFPUGuard guard;
    NoteFloatingPointState();
    try {
        if (AudioEffect* plugin = AudioEffect::FromEffect(Effect))
            plugin->setParameter(Index, Value);
    } catch (...) {
        // A failed write is dropped; the host has no way to hear of it.
    }
}

float GetParameterEntry(vst::AEffect* Effect, std::int32_t Index) {
    TFPUGuard guard;
    NoteFloatingPointState();
    AudioEffect* plugin = AudioEffect::FromEffect(Effect);
    return plugin ? plugin->getParameter(Index) : 0.0f;
}

vst::AEffect* PluginMain(vst::AudioMasterCallback AudioMaster, TPluginFactory Create) {
    TFPUGuard guard;
    NoteFloatingPointState();
    if (!AudioMaster || AudioMaster(nullptr, vst::audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;
    // Nothing may unwind into the host's C code: a failed construction answers null.
    try {
        std::unique_ptr<TDSPPLuginX> plugin = Create();
        plugin->setAudioMaster(AudioMaster);
        return plugin.release()->getAeffect();
    } catch (...) {
        return nullptr;
    }
}

} // namespace brindle
