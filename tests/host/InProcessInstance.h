#pragma once
// One Brindle instance inside the calling process (fuzz targets, benchmarks), made through the
// same entry a host calls, with a host callback that answers the version and a fixed time
// information.

#include "engine/Brindle.h"
#include "host/EntryPoints.h"
#include "host/VstEventList.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace brindle::test {

inline std::intptr_t HostCallback(vst::AEffect*, std::int32_t opcode, std::int32_t, std::intptr_t,
                                  void*, float) {
    static vst::VstTimeInfo time = [] {
        vst::VstTimeInfo t{};
        t.sampleRate = 44100.0;
        t.tempo = 120.0;
        t.flags = vst::kVstTempoValid;
        return t;
    }();
    if (opcode == vst::audioMasterVersion)
        return 2400;
    if (opcode == vst::audioMasterGetTime)
        return reinterpret_cast<std::intptr_t>(&time);
    return 0;
}

// A session at 44100 Hz with blocks of up to 2048 frames; the instance lives for the process.
class TInProcessInstance {
public:
    static constexpr int kMaxBlock = 2048;

    TInProcessInstance() {
        Effect = PluginMain(&HostCallback, [] {
            return std::unique_ptr<TDSPPLuginX>(std::make_unique<TBrindle>());
        });
        if (!Effect)
            std::abort();
        Dispatch(vst::effSetSampleRate, 0, 0, nullptr, 44100.0f);
        Dispatch(vst::effSetBlockSize, 0, kMaxBlock);
        Dispatch(vst::effMainsChanged, 0, 1);
        Effect->setParameter(Effect, 10, 1.0f); // "FxPower"
        Effect->setParameter(Effect, 22, 1.0f); // "Reverb On"
        for (int i = 0; i < kMaxBlock; ++i) {
            InL[std::size_t(i)] = float(0.3 * std::sin(0.03 * i));
            InR[std::size_t(i)] = float(0.3 * std::sin(0.05 * i));
        }
        Block(512);
    }
    std::intptr_t Dispatch(std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0,
                           void* ptr = nullptr, float opt = 0.0f) {
        return Effect->dispatcher(Effect, opcode, index, value, ptr, opt);
    }
    TDSPPLuginX& Plugin() {
        return *dynamic_cast<TDSPPLuginX*>(static_cast<AudioEffect*>(Effect->object));
    }
    ~TInProcessInstance() { Dispatch(vst::effClose); }
    void Process(int frames) {
        float* inputs[2] = {InL.data(), InR.data()};
        float* outputs[2] = {OutL.data(), OutR.data()};
        Effect->processReplacing(Effect, inputs, outputs, frames);
    }
    // Runs one block; traps when an output sample is not finite.
    void Block(int frames) {
        Process(frames);
        for (int i = 0; i < frames; ++i)
            if (!std::isfinite(OutL[std::size_t(i)]) || !std::isfinite(OutR[std::size_t(i)]))
                __builtin_trap();
    }

    vst::AEffect* Effect = nullptr;
    std::vector<float> InL = std::vector<float>(kMaxBlock), InR = std::vector<float>(kMaxBlock);
    std::vector<float> OutL = std::vector<float>(kMaxBlock), OutR = std::vector<float>(kMaxBlock);
};

} // namespace brindle::test
