/*
 * Returns one process-wide recursive mutex, built on the first call.
 */
#include "dsp/GlobalLock.h"

namespace brindle {

std::recursive_mutex& GlobalLock() {
    static std::recursive_mutex lock;
    return lock;
}

} // namespace brindle
