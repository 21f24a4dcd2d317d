#include "gui/log/stdout.hpp"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "gui/log/log.hpp"

namespace gui {

void WriteStdout(std::string_view text) {
    static std::atomic<bool> broken{false};
    static std::mutex mutex;  // keeps each text whole against another's
    if (broken.load()) {
        return;
    }
    int error = 0;
    {
        std::lock_guard lock(mutex);
        if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
            error = errno;
        }
    }
    if (error != 0 && !broken.exchange(true)) {
        log(logError, "WriteStdout() standard output failed (" + std::string(std::strerror(error)) +
                          "); what the program writes there from now on is dropped");
    }
}

}  // namespace gui
