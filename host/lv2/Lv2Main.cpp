// The exported symbols of brindle.lv2's binary: lv2_descriptor with one plug-in, Brindle, whose
// instances are the same engine the VST 2.x entry creates, and lv2ui_descriptor with its editor.

#include "engine/Brindle.h"
#include "host/FPUGuard.h"
#include "host/lv2/Lv2Editor.h"
#include "host/lv2/Lv2Plugin.h"
#include "host/lv2/Lv2Ports.h"

#include <cstring>

namespace {

using namespace brindle;

// The factory handed to every TLv2Plugin; each call gives a new, separately owned TBrindle.
std::unique_ptr<TDSPPLuginX> CreateBrindle() {
    return std::make_unique<TBrindle>();
}

// The handle is the TLv2Plugin that instantiate returned, so each callback casts it back.
TLv2Plugin& From(LV2_Handle Handle) {
    return *static_cast<TLv2Plugin*>(Handle);
}

// Save then restore, in LV2_State_Interface's order; the flags and feature arguments are ignored.
const LV2_State_Interface kState = {
    [](LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state, std::uint32_t,
       const LV2_Feature* const*) {
        return Guarded(LV2_STATE_ERR_UNKNOWN, [&] { return From(handle).Save(store, state); });
    },
    [](LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state,
       std::uint32_t, const LV2_Feature* const*) {
        return Guarded(LV2_STATE_ERR_UNKNOWN,
                       [&] { return From(handle).Restore(retrieve, state); });
    },
};

// work calls Upkeep whatever payload it is sent, so Run's one-byte message only signals.
// work_response does nothing, and end_run is absent.
const LV2_Worker_Interface kWorker = {
    [](LV2_Handle handle, LV2_Worker_Respond_Function, LV2_Worker_Respond_Handle, std::uint32_t,
       const void*) {
        Guarded([&] { From(handle).Upkeep(); });
        return LV2_WORKER_SUCCESS;
    },
    [](LV2_Handle, std::uint32_t, const void*) { return LV2_WORKER_SUCCESS; },
    nullptr,
};

// Members follow LV2_Descriptor's order: URI, instantiate, connect_port, activate, run,
// deactivate, cleanup, extension_data.
const LV2_Descriptor kDescriptor = {
    lv2::kPluginUri,
    [](const LV2_Descriptor*, double rate, const char*,
       const LV2_Feature* const* features) -> LV2_Handle {
        return Guarded<LV2_Handle>(nullptr,
                                   [&] { return new TLv2Plugin(rate, features, CreateBrindle); });
    },
    [](LV2_Handle handle, std::uint32_t port, void* data) { From(handle).Connect(port, data); },
    [](LV2_Handle handle) { Guarded([&] { From(handle).Activate(); }); },
    // run never throws: the engine's block lets nothing escape and ports are only read.
    [](LV2_Handle handle, std::uint32_t frames) {
        // The guard is held for the whole of Run.
        TFPUGuard guard;
        From(handle).Run(frames);
    },
    [](LV2_Handle handle) { Guarded([&] { From(handle).Deactivate(); }); },
    [](LV2_Handle handle) { Guarded([&] { delete &From(handle); }); },
    [](const char* uri) -> const void* {
        // A null or unknown URI answers null, which tells the host the interface is absent.
        if (!uri)
            return nullptr;
        if (std::strcmp(uri, LV2_STATE__interface) == 0)
            return &kState;
        return std::strcmp(uri, LV2_WORKER__interface) == 0 ? &kWorker : nullptr;
    },
};

} // namespace

extern "C" __attribute__((visibility("default"))) const LV2_Descriptor*
lv2_descriptor(std::uint32_t index) {
    // A single plug-in: index 0 is Brindle, and every other index answers null, which ends the
    // host's enumeration.
    return index == 0 ? &kDescriptor : nullptr;
}

extern "C" __attribute__((visibility("default"))) const LV2UI_Descriptor*
lv2ui_descriptor(std::uint32_t index) {
    // Likewise a single editor, at index 0.
    return index == 0 ? &brindle::Lv2EditorDescriptor() : nullptr;
}
