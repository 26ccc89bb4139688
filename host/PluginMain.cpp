// The exported symbols of brindle.so: the VST 2.x entry under the two names hosts look up.
// Everything else in the library has hidden visibility (see exports.map).

#include "engine/Brindle.h"
#include "host/EntryPoints.h"
#include "host/TestHooks.h"

namespace {

std::unique_ptr<brindle::TDSPPLuginX> CreateBrindle() {
    return std::make_unique<brindle::TBrindle>();
}

brindle::vst::AEffect* Entry(brindle::vst::AudioMasterCallback audioMaster) {
    return brindle::PluginMain(audioMaster, CreateBrindle);
}

} // namespace

#define BRINDLE_EXPORT extern "C" __attribute__((visibility("default")))

BRINDLE_EXPORT brindle::vst::AEffect* VSTPluginMain(brindle::vst::AudioMasterCallback audioMaster) {
    return Entry(audioMaster);
}

// The classic entry name. C++ reserves `main` for programs, so the symbol gets its name from an
// assembler label.
BRINDLE_EXPORT brindle::vst::AEffect*
BrindleMainEntry(brindle::vst::AudioMasterCallback audioMaster) __asm__("main");
BRINDLE_EXPORT brindle::vst::AEffect*
BrindleMainEntry(brindle::vst::AudioMasterCallback audioMaster) {
    return Entry(audioMaster);
}

#ifdef BRINDLE_TEST_HOOKS
// Test builds only: the instrumentation the host tests arm and read.
BRINDLE_EXPORT brindle::TTestHooks* brindle_test_hooks() {
    return &brindle::TestHooks();
}
#endif
