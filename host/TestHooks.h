#pragma once
// Test-only instrumentation of brindle.so, compiled only when BRINDLE_TEST_HOOKS is defined (never
// in release builds). Tests reach it through the exported symbol brindle_test_hooks, which
// exists only in such builds; no host call path can arm it.

#include <atomic>
#include <cstdint>

namespace brindle {

struct TTestHooks {
    // Armed by a test: the next dispatcher operation (or setParameter) throws.
    std::atomic<bool> ThrowInDispatcher{false};
    std::atomic<bool> ThrowInSetParameter{false};
    // Armed by a test: the next audio block throws inside the instance lock.
    std::atomic<bool> ThrowInProcess{false};
    // The x87 control word and MXCSR seen inside the most recent entry call.
    std::atomic<std::uint16_t> SeenControlWord{0};
    std::atomic<std::uint32_t> SeenMxcsr{0};
};

#ifdef BRINDLE_TEST_HOOKS
TTestHooks& TestHooks();
#endif

} // namespace brindle
