// The two locks that order every change (see docs/ARCHITECTURE.md).
#pragma once

#include <mutex>

namespace gui::detail {

// Held from the start of a change until its record has gone to every plug-in,
// pauses included, and across a replay. Recursive because constructors call
// constructors. The only lock that may be held across a send or a pause.
std::recursive_mutex& dispatchLock();

// Short: node fields, children lists, the id counter and the arena. Never held
// while logging, sending or sleeping.
std::mutex& treeLock();

using DispatchGuard = std::lock_guard<std::recursive_mutex>;
using TreeGuard = std::lock_guard<std::mutex>;

}  // namespace gui::detail
