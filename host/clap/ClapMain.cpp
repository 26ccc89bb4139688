// The exported symbol of brindle.clap: the CLAP entry with one plug-in factory holding one
// plug-in, Brindle, whose instances are the same engine the VST 2.x entry creates.

#include "engine/Brindle.h"
#include "host/FPUGuard.h"
#include "host/TestHooks.h"
#include "host/clap/ClapPlugin.h"

#include <cstring>
#include <new>

namespace {

using namespace brindle;

#ifndef BRINDLE_VERSION
#define BRINDLE_VERSION "1.01"
#endif

constexpr const char* kClapId = "net.zentrope.brindle";
const char* const kFeatures[] = {"audio-effect", "stereo", "multi-effects", nullptr};

const clap::clap_plugin_descriptor kDescriptor = {
    clap::kVersion,
    kClapId,
    "Brindle",
    kBrindleVendor,
    "",
    "",
    "",
    BRINDLE_VERSION,
    "Stereo multi-effect: reverb, chorus, distortion, filter, delay, phaser and EQ",
    kFeatures,
};

std::unique_ptr<TDSPPLuginX> CreateBrindle() {
    return std::make_unique<TBrindle>();
}

const clap::clap_plugin_factory kFactory = {
    [](const clap::clap_plugin_factory*) -> std::uint32_t { return 1; },
    [](const clap::clap_plugin_factory*, std::uint32_t index) {
        return index == 0 ? &kDescriptor : nullptr;
    },
    [](const clap::clap_plugin_factory*, const clap::clap_host* host,
       const char* id) -> const clap::clap_plugin* {
        if (!host || !id || std::strcmp(id, kClapId) != 0 ||
            !clap::VersionIsCompatible(host->clap_version))
            return nullptr;
        TFPUGuard guard;
        try {
            return (new TClapPlugin(host, &kDescriptor, CreateBrindle))->Plugin();
        } catch (...) {
            return nullptr;
        }
    },
};

} // namespace

extern "C" __attribute__((visibility("default")))
const brindle::clap::clap_plugin_entry clap_entry = {
    brindle::clap::kVersion,
    [](const char*) { return true; },
    [] {},
    [](const char* id) -> const void* {
        return id && std::strcmp(id, brindle::clap::kPluginFactoryId) == 0 ? &kFactory : nullptr;
    },
};

#ifdef BRINDLE_TEST_HOOKS
// Test builds only: the instrumentation the host tests arm and read.
extern "C" __attribute__((visibility("default"))) brindle::TTestHooks* brindle_test_hooks() {
    return &brindle::TestHooks();
}
#endif
