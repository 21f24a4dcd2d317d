#include <pthread.h>

#include <csignal>
#include <cstring>
#include <string>

#include "gui/log/log.hpp"
#include "gui/signals_internal.hpp"
#include "gui/sync/task.hpp"

namespace gui::detail {
namespace {

sigset_t terminationSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        sigaddset(&set, sig);
    }
    return set;
}

[[noreturn]] void exitOnSignal(int sig) {
    const char* abbrev = ::sigabbrev_np(sig);
    const std::string name = abbrev != nullptr ? std::string("SIG") + abbrev : std::to_string(sig);
    log(LogError, "exit", "[signal " + name + "]");
    logdetail::endProcess(128 + sig);
}

// The mask the process started with, for the children it forks: a program
// run from here should not start with these signals blocked.
sigset_t originalMask;

void restoreMaskInChild() { ::pthread_sigmask(SIG_SETMASK, &originalMask, nullptr); }

}  // namespace

void takeTerminationSignals() {
    const sigset_t set = terminationSignals();
    if (::pthread_sigmask(SIG_BLOCK, &set, &originalMask) != 0) {
        log(logError, "init() could not block the termination signals");
        return;
    }
    ::pthread_atfork(nullptr, nullptr, restoreMaskInChild);
    // Never joined: it lives until the process ends. startTask waits and
    // retries while no thread can be made, rather than ending the program.
    startTask(
        [set] {
            for (;;) {
                int sig = 0;
                if (::sigwait(&set, &sig) == 0) {
                    exitOnSignal(sig);
                }
            }
        },
        "brel-signals");
}

}  // namespace gui::detail
