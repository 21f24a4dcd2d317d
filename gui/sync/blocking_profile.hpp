// Where the library's tasks waited on its own queues and wait groups, how
// often and how long.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace gui {

// Counts one wait of `what` that took `waited`, under the caller's stack.
// Any thread.
void recordBlocking(std::string_view what, std::chrono::nanoseconds waited);
std::string blockingProfile();

// Counts the start of one task under the caller's stack. Any thread.
void recordThreadCreation();
std::string threadCreationProfile();

}  // namespace gui
