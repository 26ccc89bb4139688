#pragma once
// The five functions stored in the effect record and the body of the exported entry. Each runs
// under the processing floating-point state (TFPUGuard) and finds the object through the
// record's object field.

#include "host/AEffect.h"

#include <cstdint>
#include <memory>

namespace brindle {

class TDSPPLuginX;

std::intptr_t DispatcherEntry(vst::AEffect* Effect, std::int32_t Opcode, std::int32_t Index,
                              std::intptr_t Value, void* Ptr, float Opt);
void ProcessEntry(vst::AEffect* Effect, float** Inputs, float** Outputs, std::int32_t Frames);
void ProcessReplacingEntry(vst::AEffect* Effect, float** Inputs, float** Outputs,
                           std::int32_t Frames);
void SetParameterEntry(vst::AEffect* Effect, std::int32_t Index, float Value);
float GetParameterEntry(vst::AEffect* Effect, std::int32_t Index);

// The exported entry: asks the host for its version (0 or no callback: null), constructs one
// object with Create, attaches it to the host and answers its record.
using TPluginFactory = std::unique_ptr<TDSPPLuginX> (*)();
vst::AEffect* PluginMain(vst::AudioMasterCallback AudioMaster, TPluginFactory Create);

} // namespace brindle
