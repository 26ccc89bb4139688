// Arbitrary MIDI event lists through effProcessEvents and a processing block: no crash, no
// sample that is not finite, and no growth of the memory the instance holds from one input to
// the next.

#include "tests/host/InProcessInstance.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// C++ allocations still alive (the fuzzer's own included: only differences across the calls
// into the plug-in count).
std::atomic<long long> liveAllocations{0};
} // namespace

void* operator new(std::size_t size) {
    liveAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    if (p)
        liveAllocations.fetch_sub(1, std::memory_order_relaxed);
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    operator delete(p);
}
// The nothrow forms too (libFuzzer's own reads of the corpus use them): every pointer the
// replaced delete frees must come from malloc, as the sanitizer checks.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    void* p = std::malloc(size ? size : 1);
    if (p)
        liveAllocations.fetch_add(1, std::memory_order_relaxed);
    return p;
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    operator delete(p);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brindle;
    static test::TInProcessInstance instance;
    static TVstEventList events;
    // Memory the MIDI path kept, summed over the inputs after the first few (which size the
    // instance's buffers once).
    static long long growth = 0;
    static int runs = 0;
    if (size < 1)
        return 0;
    // First byte: the block length (1 to 2048 frames); then five bytes per event: the offset as
    // a signed 16-bit number, status, data 1, data 2.
    const int frames = 1 + (data[0] * 8) % test::TInProcessInstance::kMaxBlock;
    events.Clear();
    events.Events.reserve(4096);
    for (std::size_t i = 1; i + 5 <= size; i += 5) {
        const int offset = std::int16_t(data[i] | data[i + 1] << 8);
        std::uint8_t status = data[i + 2];
        // Program changes load whole programs and the unmapped controller 118 selects one:
        // both are the engine's bulk path, not this target's.
        if ((status & 0xF0) == 0xC0)
            status = std::uint8_t(0xB0 | (status & 0x0F));
        std::uint8_t d1 = data[i + 3];
        if ((status & 0xF0) == 0xB0 && (d1 & 127) == 118)
            d1 = 117;
        events.Add(offset, status, d1, data[i + 4]);
    }
    vst::VstEvents* list = events.List();
    const long long before = liveAllocations.load();
    instance.Dispatch(vst::effProcessEvents, 0, 0, list);
    instance.Block(frames);
    // The parameters MIDI reaches may re-size delay lines, which replaces memory but does not
    // add to it; anything beyond a small margin is memory the MIDI path keeps for good.
    if (++runs > 16)
        growth += liveAllocations.load() - before;
    if (growth > 64)
        __builtin_trap();
    return 0;
}
