/*
 * Queues callbacks and drains them with worker threads whose number stays within the limit.
 * submit() adds a task and may reserve a worker, startWorker makes its thread, and work() takes
 * tasks until the queue is empty. A failed start sets startFailed_; from then on submit() only
 * queues, and retryLoop alone adds workers until no more are wanted. Each worker is counted under
 * mutex_ before its thread is made, and the count is taken back if that fails.
 */
#include "gui/sync/task_runner.hpp"

#include <algorithm>
#include <chrono>
#include <utility>

#include "gui/log/log.hpp"
#include "gui/sync/task.hpp"

namespace gui {

TaskRunner::TaskRunner(std::size_t limit, Starter starter) : limit_(limit), starter_(std::move(starter)) {
    startTask([this] { retryLoop(); }, "brel-retry");
}

void TaskRunner::submit(std::function<void()> fn) {
    bool start = false;
    std::size_t crowd = 0;
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(fn));
        // The place is reserved in the same locked step as the check, so two submits at once
        // cannot both take the last one.
        if (workers_ < limit_ && !startFailed_) {
            ++workers_;
            start = true;
        }
        if (!warnedCrowd_ && queue_.size() > crowdedQueue) {
            warnedCrowd_ = true;
            crowd = queue_.size();
        }
    }
    if (crowd > 0) {
        log(logError, "doCustom()", crowd, "callbacks wait for one of the", limit_,
            "running ones to end; they run in order");
    }
    if (start) {
        startWorker();
    }
}

void TaskRunner::startWorker() {
    if (starter_([this] { work(); })) {
        return;
    }
    bool first = false;
    {
        std::lock_guard lock(mutex_);
        --workers_;
        first = !startFailed_;
        startFailed_ = true;
    }
    retryWake_.notify_one();
    if (first) {
        log(logError, "doCustom() no thread can be started now; the callback waits and the start is retried");
    }
}

void TaskRunner::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        // The empty check and the decrement share one hold of the lock: a task queued later sees
        // the lower count, so it is not left to a worker that is ending.
        if (queue_.empty()) {
            --workers_;
            return;
        }
        std::function<void()> task = std::move(queue_.front());
        queue_.pop_front();
        ++busy_;
        lock.unlock();
        task();
        task = nullptr;  // whatever it holds goes before the lock is taken
        lock.lock();
        --busy_;
    }
}

// workers_ - busy_ counts the threads about to take a task. With limit 4, workers_ 3 and busy_ 2,
// one queued task is already covered, while two call for another thread.
bool TaskRunner::wantsWorker() const { return workers_ < limit_ && queue_.size() > workers_ - busy_; }

void TaskRunner::retryLoop() {
    auto pause = std::chrono::milliseconds(10);
    std::unique_lock lock(mutex_);
    for (;;) {
        retryWake_.wait(lock, [this] { return startFailed_; });
        // Wait before trying: whatever held the threads needs time to let go.
        // wait_for lets the lock go while it waits.
        retryWake_.wait_for(lock, pause);
        if (!wantsWorker()) {
            startFailed_ = false;
            pause = std::chrono::milliseconds(10);
            // startFailed_ may be set again while the lock is free for logging; the wait at the
            // top of the loop checks the flag first, so that failure is not lost.
            lock.unlock();
            log(logError, "doCustom() threads start again");
            lock.lock();
            continue;
        }
        ++workers_;
        lock.unlock();
        const bool started = starter_([this] { work(); });
        lock.lock();
        if (started) {
            pause = std::chrono::milliseconds(10);
            continue;  // more may be needed: looked at after the next short pause
        }
        --workers_;
        pause = std::min(pause * 2, std::chrono::milliseconds(1000));
    }
}

std::size_t TaskRunner::running() const {
    std::lock_guard lock(mutex_);
    return workers_;
}

std::size_t TaskRunner::waiting() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

}  // namespace gui

namespace gui {

bool TaskRunner::retrying() const {
    std::lock_guard lock(mutex_);
    return startFailed_;
}

}  // namespace gui
