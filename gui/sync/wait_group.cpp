/*
 * Keeps a count of running work under one lock and lets threads sleep until done() brings it to
 * zero.
 */
#include "gui/sync/wait_group.hpp"

#include <cassert>
#include <chrono>

#include "gui/sync/blocking_profile.hpp"

namespace gui {

// Call it before the work starts: a wait() that gets in first finds zero and returns at once.
void WaitGroup::add(std::int64_t delta) {
    assert(delta >= 0);
    std::lock_guard lock(mutex_);
    count_ += delta;
}

bool WaitGroup::done() {
    std::lock_guard lock(mutex_);
    if (count_ == 0) {
        return false;
    }
    if (--count_ == 0) {
        zero_.notify_all();
    }
    return true;
}

void WaitGroup::wait() {
    const auto start = std::chrono::steady_clock::now();
    {
        std::unique_lock lock(mutex_);
        if (count_ == 0) {
            return;
        }
        zero_.wait(lock, [&] { return count_ == 0; });
    }
    // Recorded after the lock is released, so the profile's own work does not hold up add() and
    // done().
    recordBlocking("WaitGroup::wait", std::chrono::steady_clock::now() - start);
}

std::int64_t WaitGroup::count() const {
    std::lock_guard lock(mutex_);
    return count_;
}

}  // namespace gui
