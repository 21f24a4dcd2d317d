/*
 * Starts detached threads, either in one attempt that reports failure or, through startTask, in
 * repeated attempts that end only when one succeeds.
 */
#include "gui/sync/task.hpp"

#include <pthread.h>

#include <chrono>
#include <system_error>
#include <thread>

#include "gui/log/log.hpp"
#include "gui/sync/blocking_profile.hpp"

namespace gui {

bool tryStartThread(std::function<void()> fn, const char* name) noexcept {
    try {
        // name is captured as a pointer, so its characters must stay valid until the new thread
        // has read them.
        std::thread([name, fn = std::move(fn)] {
            ::pthread_setname_np(::pthread_self(), name);
            fn();
        }).detach();
    } catch (const std::system_error&) {
        return false;  // no thread; the caller decides whether to wait and retry
    } catch (const std::bad_alloc&) {
        return false;
    }
    try {
        recordThreadCreation();
    } catch (const std::bad_alloc&) {  // the profile misses one entry; the thread runs
    }
    return true;
}

void startTask(const std::function<void()>& fn, const char* name) {
    auto pause = std::chrono::milliseconds(10);
    for (bool first = true; !tryStartThread(fn, name); first = false) {
        if (first) {
            log(logError, "startTask() no thread can be started for", name, "now; retrying");
        }
        std::this_thread::sleep_for(pause);
        // The pauses run 10, 20, 40 and so on to 640 ms, then stay at 1000.
        pause = std::min(pause * 2, std::chrono::milliseconds(1000));
    }
}

}  // namespace gui
