// User events from the plug-ins, and the main thread's last loop.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "gui/node.hpp"

namespace gui {

// Period of the watchdog in tenths of a second.
inline std::atomic<std::int64_t> watchtime{100};

// Callbacks running at once; further ones wait, in order, for one to end.
inline constexpr std::size_t maxCallbacks = 64;

// The event loop: the only reader of me.guiChan. Started once by the library's
// start-up on a thread of its own; returns only when the queue is closed.
void watchCallback();
// Stores the event's value in n (by n's kind) and starts n's callback.
void doUserEvent(Node* n, const Action& a);
// Starts n's callback on a thread of its own, or queues it while
// maxCallbacks run, and returns at once.
void doCustom(Node* n);
// Opens a new debug window (on the calling thread; gui/debug.hpp).
void DebugWindow();
// The application's last call: logs, optionally lists the tree, sleeps
// watchtime; forever.
[[noreturn]] void Watchdog();

// Starts watchCallback on its own thread; only the start-up calls it.
void startEventLoop();

}  // namespace gui
