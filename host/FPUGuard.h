#pragma once
// Floating-point control discipline of every entry point: the code inside runs with all
// floating-point exceptions masked, 64-bit x87 precision and rounding to nearest, and the
// caller's state is put back on every way out.

#include <cstdint>

namespace brindle {

// x87 processing control word: the six exception masks (bits 0-5), 64-bit precision (bits 8-9),
// rounding to nearest.
inline constexpr std::uint16_t kProcessingControlWord = 0x033F;
// MXCSR bits: the six exception masks, and the flush-to-zero and denormals-are-zero switches
// that the guard leaves as the caller set them.
inline constexpr std::uint32_t kMxcsrExceptionMasks = 0x1F80;
inline constexpr std::uint32_t kMxcsrFlushBits = 0x8040;

std::uint16_t ReadControlWord();
// Clears pending x87 exceptions, then loads Word.
void LoadControlWord(std::uint16_t Word);
std::uint32_t ReadMxcsr();
void LoadMxcsr(std::uint32_t Value);

// Saves the caller's x87 control word and MXCSR, switches to the processing state, and
// restores both when it goes out of scope (normal return, early return or exception).
class TFPUGuard {
public:
    TFPUGuard();
    ~TFPUGuard();
    TFPUGuard(const TFPUGuard&) = delete;
    TFPUGuard& operator=(const TFPUGuard&) = delete;

private:
    std::uint16_t SavedControlWord;
    std::uint32_t SavedMxcsr;
};

// A plug-in format's entry from the host's C code: the body runs under the processing
// floating-point state and nothing unwinds into the host; Fallback is the answer after an
// exception.
template <typename R, typename F> R Guarded(R Fallback, F&& Body) {
    TFPUGuard guard;
    try {
        return Body();
    } catch (...) {
        return Fallback;
    }
}

template <typename F> void Guarded(F&& Body) {
    TFPUGuard guard;
    try {
        Body();
    } catch (...) {
    }
}

} // namespace brindle
