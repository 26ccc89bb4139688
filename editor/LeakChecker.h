#pragma once
// For sanitizer builds: a scope in which the leak checker ignores what this thread allocates.
// For allocations a library keeps on purpose past our use of it; other builds compile it away.

#if defined(__SANITIZE_ADDRESS__)
#define BRINDLE_LEAK_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRINDLE_LEAK_CHECKER 1
#endif
#endif

#ifdef BRINDLE_LEAK_CHECKER
#include <sanitizer/lsan_interface.h>
#endif

namespace brindle {

class TLeakCheckerPause {
public:
#ifdef BRINDLE_LEAK_CHECKER
    TLeakCheckerPause() {
        __lsan_disable();
    }
    ~TLeakCheckerPause() {
        __lsan_enable();
    }
#else
    TLeakCheckerPause() = default;
#endif
    TLeakCheckerPause(const TLeakCheckerPause&) = delete;
    TLeakCheckerPause& operator=(const TLeakCheckerPause&) = delete;
};

} // namespace brindle
