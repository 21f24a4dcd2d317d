// Tasks: work on a thread of its own that nobody waits for.
#pragma once

#include <functional>

namespace gui {

// The one place the library starts a thread. Starts fn on a new detached
// thread called `name` (at most 15 bytes; it shows in ps and /proc) and
// returns true; returns false, having started nothing, when the system cannot
// make a thread now (EAGAIN: a thread or memory limit). An exception that
// escapes fn ends the process through the terminate handler.
[[nodiscard]] bool tryStartThread(std::function<void()> fn, const char* name) noexcept;

// For the fixed threads of the start-up: tryStartThread, retried with a
// growing pause while the system cannot make a thread (one log line when the
// first attempt fails). Returns once the thread runs.
void startTask(const std::function<void()>& fn, const char* name = "brel-task");

}  // namespace gui
