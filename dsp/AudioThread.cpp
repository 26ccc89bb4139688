#include "dsp/AudioThread.h"

namespace brindle {

namespace {

// Initial-exec: the flag sits in the static TLS block, so reading it never makes the C library
// allocate a thread's block for this module on the audio thread.
__attribute__((tls_model("initial-exec"))) thread_local bool insideAudioBlock = false;

} // namespace

bool OnAudioThread() noexcept {
    return insideAudioBlock;
}

TAudioThreadScope::TAudioThreadScope() noexcept : Previous(insideAudioBlock) {
    insideAudioBlock = true;
}

TAudioThreadScope::~TAudioThreadScope() {
    insideAudioBlock = Previous;
}

} // namespace brindle
