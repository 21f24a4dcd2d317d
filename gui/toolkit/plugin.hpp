// What every toolkit plug-in is built of around its own drawing: the action
// queue, the once-only start, the reader thread that keeps that queue read,
// the inbox that carries records to the thread applying them, and the exit
// hooks. Each toolkit adds only its own wake (its loop, a terminal's eventfd,
// an event posted to its GUI thread).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <iterator>
#include <mutex>
#include <utility>
#include <vector>

#include "gui/toolkit/abi.hpp"
#include "gui/toolkit/entry.hpp"
#include "gui/toolkit/thread.hpp"
#include "gui/toolkit/widget.hpp"

namespace gui {
GUI_ABI_NAMESPACE_BEGIN
namespace plugin {

// Room for bursts, so the library's sends rarely wait for a thread switch.
inline constexpr std::size_t actionCapacity = 1024;

// [loading thread] A plug-in's action queue. Never freed: a library thread
// may still wait in it when the process ends.
inline ActionQueue* newActionQueue() { return new ActionQueue(actionCapacity); }

// [loading thread; dispatch lock held] A Callback that runs Start(guiChan)
// the first time only. What Start throws is said on standard error as
// "<Toolkit>: cannot start: <what>", and the toolkit stays unstarted.
//   constexpr char toolkitName[] = "mine";
//   GUI_EXPORT_CALLBACK((gui::plugin::startOnce<toolkitName, start>));
template <const char* Toolkit, void (*Start)(ActionQueue*)>
void startOnce(ActionQueue* guiChan) {
    static std::once_flag once;
    try {
        std::call_once(once, Start, guiChan);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: cannot start: %s\n", Toolkit, e.what());
    }
}

// [loading thread] Runs hook at every orderly end: the library ends with
// std::quick_exit, tests and tools may use exit. Hooks run in the reverse
// order of registration, so the one that must run last is registered first.
inline void atEveryExit(void (*hook)()) {
    std::at_quick_exit(hook);
    std::atexit(hook);
}

// [any thread] Starts the reader: a detached thread `name` that takes the
// records off actions as they come, up to max at a time, and hands each batch
// to sink on that thread (sink may move the records out), until the queue is
// closed. The library needs its queue read at all times, so sink waits for
// nothing but short locks of its own.
template <class Sink>
void startReader(const char* name, ActionQueue* actions, std::size_t max, Sink sink) {
    spawnDetached(name, [actions, max, sink = std::move(sink)]() mutable {
        std::vector<Action> batch;
        batch.reserve(max);
        while (actions->receiveSome(batch, max)) {
            sink(batch);
            batch.clear();
        }
    });
}

// [any thread] Starts a reader that drops every record, for a toolkit that
// could not start its drawing: the library must still find its queue read.
inline void startDiscarding(const char* name, ActionQueue* actions) {
    startReader(name, actions, actionCapacity, [](std::vector<Action>&) {});
}

// Records on their way from the reader to the thread that applies them.
// [thread-safe] put() on the reader, take() on the applying thread.
class Inbox {
public:
    // Moves the batch in. True when the inbox was empty: the applying thread
    // must then be woken, as otherwise it is already due to take what waits.
    bool put(std::vector<Action>& batch) {
        std::lock_guard lock(mutex_);
        const bool wasEmpty = records_.empty();
        records_.insert(records_.end(), std::make_move_iterator(batch.begin()),
                        std::make_move_iterator(batch.end()));
        return wasEmpty;
    }

    // Replaces out with up to max of the records waiting, oldest first. Once
    // it leaves the inbox empty, the next put() asks for a wake again.
    void take(std::vector<Action>& out, std::size_t max) {
        out.clear();
        std::lock_guard lock(mutex_);
        const auto n = static_cast<std::ptrdiff_t>(std::min(max, records_.size()));
        out.assign(std::make_move_iterator(records_.begin()), std::make_move_iterator(records_.begin() + n));
        records_.erase(records_.begin(), records_.begin() + n);
    }

private:
    std::mutex mutex_;  // guards records_
    std::deque<Action> records_;
};

// [any thread] Starts the reader of a toolkit that applies records on a
// thread of its own: each batch goes into inbox, and wake() is called when
// that thread may be waiting for it. wake must not wait.
template <class Wake>
void startReaderInto(const char* name, ActionQueue* actions, Inbox& inbox, Wake wake) {
    startReader(name, actions, actionCapacity,
                [&inbox, wake = std::move(wake)](std::vector<Action>& batch) mutable {
                    if (inbox.put(batch)) {
                        wake();
                    }
                });
}

}  // namespace plugin
GUI_ABI_NAMESPACE_END
}  // namespace gui
