/*
 * Counts running tasks under one lock and hands a Fatal from a task to a waiter: go() raises the
 * count, the task's end lowers it, and wait() sleeps until it is zero.
 */
#include "gui/sync/task_group.hpp"

#include <chrono>

#include "gui/sync/blocking_profile.hpp"
#include "gui/sync/task.hpp"

namespace gui {

void TaskGroup::go(std::function<void()> fn) {
    {
        // Counted before the task starts, so a wait() right after go() cannot find zero and return
        // early.
        std::lock_guard lock(mutex_);
        ++running_;
    }
    startTask([this, fn = std::move(fn)] {
        std::optional<Fatal> raised = catchFatal(fn);
        std::lock_guard lock(mutex_);
        if (raised && !first_) {
            first_ = std::move(raised);
        }
        // Notifying under the lock keeps a woken waiter from destroying the group before
        // notify_all has returned.
        if (--running_ == 0) {
            idle_.notify_all();
        }
    });
}

void TaskGroup::wait() {
    const auto start = std::chrono::steady_clock::now();
    std::optional<Fatal> raised;
    bool blocked = false;
    {
        std::unique_lock lock(mutex_);
        blocked = running_ != 0;
        idle_.wait(lock, [&] { return running_ == 0; });
        raised.swap(first_);
    }
    if (blocked) {
        recordBlocking("TaskGroup::wait", std::chrono::steady_clock::now() - start);
    }
    if (raised) {
        // A copy of the kept error: its stack is the one where it was raised.
        throw Fatal(*raised);
    }
}

}  // namespace gui
