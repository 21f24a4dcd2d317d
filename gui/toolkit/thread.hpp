// Starting a plug-in's own threads. Here, in the boundary, because every
// toolkit needs the same care and may include nothing else of the library.
#pragma once

#include <pthread.h>

#include <csignal>
#include <functional>
#include <thread>
#include <utility>

#include "gui/toolkit/abi.hpp"

namespace gui {
GUI_ABI_NAMESPACE_BEGIN

// [any thread] Starts a detached thread called `name` (at most 15 bytes; it
// shows in ps and /proc) with the asynchronous signals blocked, so the host's
// signal handling never runs on, or is stolen by, a plug-in thread. Faults
// still reach their handlers on the faulting thread. Throws std::system_error
// if no thread can be started.
inline void spawnDetached(const char* name, std::function<void()> body) {
    sigset_t blocked;
    sigfillset(&blocked);
    for (const int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT}) {
        sigdelset(&blocked, sig);
    }
    sigset_t old;
    pthread_sigmask(SIG_BLOCK, &blocked, &old);
    // The new thread inherits the mask, so there is no moment in which a
    // signal could land on it.
    try {
        std::thread([name, body = std::move(body)] {
            ::pthread_setname_np(::pthread_self(), name);
            body();
        }).detach();
    } catch (...) {
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
        throw;
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

GUI_ABI_NAMESPACE_END
}  // namespace gui
