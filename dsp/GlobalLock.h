#pragma once
// The lock of DSP objects that belong to no plug-in instance (a filter slot used on its own, as
// the tests and tools do). Objects attached to an instance's rate record use that instance's lock
// instead (TDSPRateInfo::OwnerLock), so no audio block ever waits on this one.

#include <mutex>

namespace brindle {

// One recursive mutex for the objects that have no owning instance.
std::recursive_mutex& GlobalLock();

} // namespace brindle
