// A bounded task runner: callbacks on at most `limit` threads at once.
//
// submit never waits: a task starts on a thread of its own while fewer than
// `limit` run; beyond that it waits in a queue, in the order submitted, and
// the next thread to finish a task takes it. Threads end when the queue is
// empty, so an idle program holds none. So two quick presses still run at the
// same time, and only a flood waits.
//
// When the system cannot make a thread, the task stays queued: a running
// thread takes it in turn, and the runner's own retry thread tries again with
// a growing pause, so a thread limit slows callbacks down and never ends the
// program.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace gui {

class TaskRunner {
public:
    // Makes a thread for a worker; false when none could be made. Tests pass
    // one that fails; the program uses tryStartThread.
    using Starter = std::function<bool(std::function<void()>)>;

    // More tasks than this waiting gives one log line, the first time.
    static constexpr std::size_t crowdedQueue = 1000;

    // Starts the retry thread (through startTask: it is one of the fixed
    // threads). The runner is never destroyed: its threads use it to the end.
    explicit TaskRunner(std::size_t limit, Starter starter);
    TaskRunner(const TaskRunner&) = delete;
    TaskRunner& operator=(const TaskRunner&) = delete;
    ~TaskRunner() = delete;

    // [any thread] Runs fn on a thread of the runner, now or once one is free.
    void submit(std::function<void()> fn);

    // [any thread] For tests and the run-time view.
    std::size_t running() const;
    std::size_t waiting() const;
    // A thread could not be made and the retry thread has not yet caught up.
    bool retrying() const;

private:
    void work();
    void retryLoop();
    // Tries to start one worker; on failure hands the start to the retry loop.
    void startWorker();
    // Under mutex_: tasks wait that no thread has claimed, and a thread may
    // still be added.
    bool wantsWorker() const;

    const std::size_t limit_;
    const Starter starter_;

    // mutex_ guards everything below. Held for a few instructions: never
    // while a task runs, a thread starts, a line is logged or anyone sleeps.
    mutable std::mutex mutex_;
    std::condition_variable retryWake_;
    std::deque<std::function<void()>> queue_;
    std::size_t workers_ = 0;   // threads started and not yet ended
    std::size_t busy_ = 0;      // of those, the ones running a task
    bool startFailed_ = false;  // the retry loop has work
    bool warnedCrowd_ = false;
};

}  // namespace gui
