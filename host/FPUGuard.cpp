/*
 * Reads and loads the x87 control word with inline assembly and MXCSR through the SSE intrinsics;
 * TFPUGuard saves both, loads the processing state, and reloads the saved values on destruction.
 */
#include "host/FPUGuard.h"

#include <xmmintrin.h>

namespace brindle {

std::uint16_t ReadControlWord() {
    std::uint16_t word = 0;
    asm volatile("fnstcw %0" : "=m"(word));
    return word;
}

void LoadControlWord(std::uint16_t Word) {
    // Clearing first keeps an exception already flagged from firing once fldcw unmasks it.
    asm volatile("fnclex\n\tfldcw %0" : : "m"(Word));
}

std::uint32_t ReadMxcsr() {
    return _mm_getcsr();
}

void LoadMxcsr(std::uint32_t Value) {
    _mm_setcsr(Value);
}

TFPUGuard::TFPUGuard() : SavedControlWord(ReadControlWord()), SavedMxcsr(ReadMxcsr()) {
    LoadControlWord(kProcessingControlWord);
    // All exceptions masked, rounding to nearest, no pending flags; flush modes kept.
    LoadMxcsr(kMxcsrExceptionMasks | (SavedMxcsr & kMxcsrFlushBits));
}

TFPUGuard::~TFPUGuard() {
    LoadControlWord(SavedControlWord);
    LoadMxcsr(SavedMxcsr);
}

} // namespace brindle
