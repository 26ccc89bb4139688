#pragma once
// BRINDLE_CLONES("avx2", "default") before a function builds it once for processors with the
// named extension and once for all others; the loader picks one when the library loads (an
// ifunc resolver). ThreadSanitizer's run-time is not ready that early and its instrumented
// resolver crashes the program, so its builds keep the plain version alone.

#if defined(__SANITIZE_THREAD__)
#define BRINDLE_CLONES(...)
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define BRINDLE_CLONES(...)
#endif
#endif

#ifndef BRINDLE_CLONES
#define BRINDLE_CLONES(...) __attribute__((target_clones(__VA_ARGS__)))
#endif

namespace brindle {

// What the processor has, for kernels chosen at run time; asked once per process.
inline const bool kProcessorHasAvx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();

inline const bool kProcessorHasFma = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("fma") != 0;
}();

} // namespace brindle
