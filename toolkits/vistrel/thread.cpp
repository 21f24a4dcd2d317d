#include "thread.hpp"

#include <pthread.h>

#include <csignal>
#include <thread>

namespace vistrel {

void spawnDetached(std::function<void()> body) {
    sigset_t blocked;
    sigfillset(&blocked);
    // Faults must still reach their handlers on the faulting thread.
    for (const int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT}) {
        sigdelset(&blocked, sig);
    }
    sigset_t old;
    pthread_sigmask(SIG_BLOCK, &blocked, &old);
    // The new thread inherits the mask, so no signal can land on it.
    try {
        std::thread(std::move(body)).detach();
    } catch (...) {
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
        throw;
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace vistrel
