#include "gui/log/stdout.hpp"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

#include "gui/log/log.hpp"

namespace gui {

void WriteStdout(std::string_view text) {
    static std::atomic<bool> broken{false};
    if (broken.load()) {
        return;
    }
    // No lock of ours: stdio's own keeps each fwrite whole, and a pipe nobody
    // reads may hold this call as long as it likes.
    int error = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
        error = errno;
    }
    if (error != 0 && !broken.exchange(true)) {
        log(logError, "WriteStdout() standard output failed (" + std::generic_category().message(error) +
                          "); what the program writes there from now on is dropped");
    }
}

}  // namespace gui
