/*
 * Starts detached threads that are born with nearly all signals blocked, by changing the caller's
 * mask around the thread's creation.
 */
#include "thread.hpp"

#include <pthread.h>

#include <csignal>
#include <thread>

namespace konsel {

void spawnDetached(const char* name, std::function<void()> body) {
    sigset_t blocked;
    sigfillset(&blocked);
    // Faults must still reach their handlers on the faulting thread.
    for (const int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT}) {
        sigdelset(&blocked, sig);
    }
    sigset_t old;
    // A new thread inherits its creator's mask, so the block must be in place before it starts.
    pthread_sigmask(SIG_BLOCK, &blocked, &old);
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

}  // namespace konsel
