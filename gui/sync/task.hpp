// Tasks: work on a thread of its own that nobody waits for.
#pragma once

#include <functional>

namespace gui {

// Starts fn on a new detached thread and returns at once. An exception that
// escapes fn ends the process through the terminate handler.
void startTask(std::function<void()> fn);

}  // namespace gui
