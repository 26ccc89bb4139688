#pragma once
// The process-wide lock shared by every instance: a whole host block, bulk parameter updates,
// editor value writes and the exchange of a multi-filter's member hold it. It lives at the
// bottom of the layers so the DSP code that must take it needs nothing above it.

#include <mutex>

namespace brindle {

// One recursive mutex for the whole process.
std::recursive_mutex& GlobalLock();

} // namespace brindle
