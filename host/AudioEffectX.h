#pragma once
// Second VST level: the dispatcher for opcodes 25 to 76, handing every other opcode to
// AudioEffect. Constant answers live here; texts and programs come from the levels above.

#include "host/AudioEffect.h"

namespace brindle {

class AudioEffectX : public AudioEffect {
public:
    std::intptr_t dispatcher(std::int32_t Opcode, std::int32_t Index, std::intptr_t Value,
                             void* Ptr, float Opt) override;

    // Queues the MIDI events of the list. Host threads.
    virtual std::int32_t processEvents(vst::VstEvents* /*Events*/) { return 1; }
    virtual bool canParameterBeAutomated(std::int32_t /*Index*/) { return true; }
    virtual std::int32_t getNumCategories() { return 1; }
    virtual bool getProgramNameIndexed(std::int32_t Category, std::int32_t Index, char* Text);
    virtual bool copyProgram(std::int32_t /*Destination*/) { return false; }
    virtual bool getOutputProperties(std::int32_t Index, vst::VstPinProperties* Properties);
    virtual std::int32_t getPlugCategory();
    virtual bool getEffectName(char* /*Name*/) { return false; }
    virtual bool getVendorString(char* /*Text*/) { return false; }
    virtual bool getProductString(char* /*Text*/) { return false; }
    virtual std::int32_t getVendorVersion() { return 0; }
    // 1 for a capability the plug-in has, -1 otherwise.
    virtual std::int32_t canDo(const char* /*Text*/) { return -1; }
    // effVendorSpecific: 0 for every request the plug-in does not know. User-interface thread.
    virtual std::intptr_t vendorSpecific(std::int32_t /*Index*/, std::intptr_t /*Value*/,
                                         void* /*Ptr*/, float /*Opt*/) {
        return 0;
    }
    virtual std::int32_t getVstVersion() { return 2100; }
};

} // namespace brindle
