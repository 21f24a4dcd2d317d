/*
 * Applies three process-wide settings in turn and collects a line for each one the system refuses;
 * a refusal does not stop the steps after it.
 */
#include "gui/examples/cloudflare/process_guard.hpp"

#include <sys/prctl.h>
#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <system_error>

namespace panel {

std::vector<std::string> guardProcess() {
    std::vector<std::string> failed;
    // Reads errno, so it must run right after the failed call, before another call can overwrite
    // it.
    const auto fail = [&](const char* what) {
        failed.push_back(std::string(what) + ": " + std::generic_category().message(errno));
    };
    if (std::signal(SIGPIPE, SIG_IGN) == SIG_ERR) {
        fail("guardProcess() cannot ignore SIGPIPE");
    }
    if (::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0) {
        fail("guardProcess() cannot make the process not dumpable");
    }
    const rlimit none{0, 0};
    if (::setrlimit(RLIMIT_CORE, &none) != 0) {
        fail("guardProcess() cannot switch core files off");
    }
    return failed;
}

}  // namespace panel
