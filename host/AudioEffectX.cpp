/*
 * Answers the opcodes from effProcessEvents to effBeginLoadProgram, either through virtual methods
 * that higher levels override or with fixed answers, and passes every opcode outside that range to
 * AudioEffect::dispatcher. The default output properties and plug-in category are taken from the
 * effect record's numOutputs and flags.
 */
#include "host/AudioEffectX.h"

#include "host/TestHooks.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace brindle {

std::intptr_t AudioEffectX::dispatcher(std::int32_t Opcode, std::int32_t Index, std::intptr_t Value,
                                       void* Ptr, float Opt) {
#ifdef BRINDLE_TEST_HOOKS
    // In test builds a one-shot flag makes the next call throw; exchange clears it, so exactly one
    // call fails and the caller's catch path can be checked.
    if (TestHooks().ThrowInDispatcher.exchange(false))
        throw std::runtime_error("test hook: failure inside a dispatcher operation");
#endif
    switch (Opcode) {
    case vst::effProcessEvents:
        return processEvents(static_cast<vst::VstEvents*>(Ptr));
    case vst::effCanBeAutomated:
        return canParameterBeAutomated(Index) ? 1 : 0;
    case vst::effGetNumProgramCategories:
        return getNumCategories();
    case vst::effGetProgramNameIndexed:
        return getProgramNameIndexed(std::int32_t(Value), Index, static_cast<char*>(Ptr)) ? 1 : 0;
    case vst::effCopyProgram:
        return copyProgram(Index) ? 1 : 0;
    case vst::effConnectInput:
    case vst::effConnectOutput:
        return 1;
    case vst::effGetOutputProperties:
        return getOutputProperties(Index, static_cast<vst::VstPinProperties*>(Ptr)) ? 1 : 0;
    case vst::effGetPlugCategory:
        return getPlugCategory();
    // Uses the same virtual setters as effSetBlockSize and effSetSampleRate, so the rate is still
    // rounded and the DSP context is rebuilt only when the rounded rate differs.
    case vst::effSetBlockSizeAndSampleRate:
        setBlockSize(std::int32_t(Value));
        setSampleRate(Opt);
        return 1;
    case vst::effGetEffectName:
        return getEffectName(static_cast<char*>(Ptr)) ? 1 : 0;
    case vst::effGetVendorString:
        return getVendorString(static_cast<char*>(Ptr)) ? 1 : 0;
    case vst::effGetProductString:
        return getProductString(static_cast<char*>(Ptr)) ? 1 : 0;
    case vst::effGetVendorVersion:
        return getVendorVersion();
    case vst::effCanDo:
        return canDo(static_cast<const char*>(Ptr));
    case vst::effVendorSpecific:
        return vendorSpecific(Index, Value, Ptr, Opt);
    case vst::effKeysRequired:
        return 1; // the editor needs no keys
    case vst::effGetVstVersion:
        return getVstVersion();
    case vst::effEditKeyDown:
        return -1; // not handled
    case vst::effGetCurrentMidiProgram:
        return -1;
    case vst::effBeginSetProgram:
    case vst::effEndSetProgram:
        return 1;
    // Value and Ptr are both treated as addresses of arrangement pointers; each is set to null
    // when given, which tells the host there is no arrangement.
    case vst::effGetSpeakerArrangement:
        if (Value)
            *reinterpret_cast<void**>(Value) = nullptr;
        if (Ptr)
            *static_cast<void**>(Ptr) = nullptr;
        return 0;
    case vst::effSetTotalSampleToProcess:
        // Echoes the host's requested total, accepting it unchanged.
        return Value;
    case vst::effBeginLoadBank:
    case vst::effBeginLoadProgram:
        return 1;
    default:
        // In-range opcodes with no case get 0 here rather than reaching the base level.
        if (Opcode >= vst::effProcessEvents && Opcode <= vst::effBeginLoadProgram)
            return 0; // the remaining opcodes of this level do nothing
        return AudioEffect::dispatcher(Opcode, Index, Value, Ptr, Opt);
    }
}

bool AudioEffectX::getProgramNameIndexed(std::int32_t /*Category*/, std::int32_t /*Index*/,
                                         char* Text) {
    CopyHostText(Text, "");
    return false;
}

bool AudioEffectX::getOutputProperties(std::int32_t Index, vst::VstPinProperties* Properties) {
    // Valid indices run from 0 to numOutputs-1; the label is 1-based, so Index 0 reads "IO 1", and
    // snprintf cuts it to the label field's size.
    if (Index < 0 || Index >= Effect.numOutputs || !Properties)
        return false;
    std::snprintf(Properties->label, sizeof Properties->label, "IO %d", Index + 1);
    Properties->flags = vst::kVstPinIsActive;
    // Only outputs 0 and 1 are marked as a stereo pair.
    if (Index < 2)
        Properties->flags |= vst::kVstPinIsStereo;
    return true;
}

std::int32_t AudioEffectX::getPlugCategory() {
    // Reports the synth category only when effFlagsIsSynth is set in the record's flags.
    return (Effect.flags & vst::effFlagsIsSynth) ? vst::kPlugCategSynth : vst::kPlugCategUnknown;
}

} // namespace brindle
