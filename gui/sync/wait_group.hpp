// The wait group: a counter of running work with a wait until it is zero.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace gui {

// [thread-safe] Every member may be called from any thread.
class WaitGroup {
public:
    WaitGroup() = default;
    WaitGroup(const WaitGroup&) = delete;
    WaitGroup& operator=(const WaitGroup&) = delete;

    // Adds delta (which must not be negative) to the counter.
    void add(std::int64_t delta = 1);
    // Takes one from the counter and wakes the waiters when it reaches zero.
    // Returns false, changing nothing, when the counter is already zero: the
    // counter never goes below zero.
    bool done();
    // Waits until the counter is zero; at once when it is. A wait that had
    // to block goes into the blocking profile.
    void wait();
    std::int64_t count() const;

private:
    mutable std::mutex mutex_;  // guards count_
    std::condition_variable zero_;
    std::int64_t count_ = 0;
};

}  // namespace gui
