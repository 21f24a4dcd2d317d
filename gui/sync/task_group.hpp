// The task group: starts functions as tasks, waits for all of them, and
// raises again in the waiting task the first unrecoverable error one of them
// raised.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "gui/sync/fatal.hpp"

namespace gui {

// [thread-safe] go() and wait() may be called from any thread. The group
// must outlive its tasks: wait() before it goes.
class TaskGroup {
public:
    TaskGroup() = default;
    TaskGroup(const TaskGroup&) = delete;
    TaskGroup& operator=(const TaskGroup&) = delete;

    // Starts fn on a task of its own. A Fatal that fn raises is kept (the
    // first one) and ends only that task; any other exception ends the
    // process, as in any task.
    void go(std::function<void()> fn);
    // Waits until every task started so far has ended, then throws the first
    // kept Fatal, if any (once: a second wait returns normally).
    void wait();

private:
    std::mutex mutex_;  // guards running_ and first_
    std::condition_variable idle_;
    std::int64_t running_ = 0;
    std::optional<Fatal> first_;
};

}  // namespace gui
