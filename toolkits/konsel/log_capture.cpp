#include "log_capture.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "gui/toolkit/thread.hpp"
#include "gui/toolkit/write_all.hpp"

namespace konsel {
namespace {

// How long the restore waits for the last lines to come out of the pipe.
constexpr std::chrono::seconds drainLimit{2};
// How long the end waits for a reader of the original standard error.
constexpr std::chrono::milliseconds writeLimit{500};
// Past this many lines the log goes to a file; standard error gets the tail.
constexpr std::size_t fileAfterLines = 50;
constexpr std::size_t tailLines = 20;

// Makes each missing folder of path's directory, private to the user.
void makeFolders(const std::string& path) {
    for (std::size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
        ::mkdir(path.substr(0, at).c_str(), 0700);
    }
}

// The whole log into path, a regular file of the user's own (a link or a
// FIFO planted there is refused, not followed or waited on).
bool writeLogFile(const std::string& path, std::string_view text) {
    makeFolders(path);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    struct stat st {};
    const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
                    ::fchmod(fd, 0600) == 0 && ::ftruncate(fd, 0) == 0 && gui::writeAll(fd, text);
    ::close(fd);
    return ok;
}

}  // namespace

std::string LogCapture::logFilePath() {
    // NOLINTBEGIN(concurrency-mt-unsafe): read on the loading thread
    const char* state = std::getenv("XDG_STATE_HOME");
    const char* home = std::getenv("HOME");
    // NOLINTEND(concurrency-mt-unsafe)
    std::string dir;
    if (state != nullptr && state[0] == '/') {
        dir = state;
    } else if (home != nullptr && home[0] == '/') {
        dir = std::string(home) + "/.local/state";
    } else {
        return {};
    }
    return dir + "/brel/" + program_invocation_short_name + ".log";
}

bool LogCapture::start(int wakeFd, bool alsoStdout) {
    int p[2];
    if (::pipe2(p, O_CLOEXEC) != 0) {
        return false;
    }
    wakeFd_ = wakeFd;
    logFile_ = logFilePath();
    std::fflush(stderr);
    savedErr_ = ::fcntl(2, F_DUPFD_CLOEXEC, 3);
    if (savedErr_ < 0) {
        ::close(p[0]);
        ::close(p[1]);
        return false;
    }
    if (alsoStdout) {
        std::fflush(stdout);
        savedOut_ = ::fcntl(1, F_DUPFD_CLOEXEC, 3);
    }
    try {
        gui::spawnDetached("konsel-drain", [this, fd = p[0]] { drain(fd); });
    } catch (...) {
        ::close(p[0]);
        ::close(p[1]);
        ::close(savedErr_);
        savedErr_ = -1;
        return false;
    }
    ::dup2(p[1], 2);
    if (savedOut_ >= 0) {
        ::dup2(p[1], 1);
    }
    ::close(p[1]);
    return true;
}

void LogCapture::drain(int fd) {
    char buf[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        {
            std::lock_guard lock(mutex_);
            all_.append(buf, static_cast<std::size_t>(n));
            fresh_.append(buf, static_cast<std::size_t>(n));
        }
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t w = ::write(wakeFd_, &one, sizeof one);
    }
    ::close(fd);
    std::lock_guard lock(mutex_);
    done_ = true;
    ended_.notify_all();
}

std::string LogCapture::takeNew() {
    std::lock_guard lock(mutex_);
    std::string out;
    out.swap(fresh_);
    return out;
}

void LogCapture::stop() {
    {
        std::lock_guard lock(mutex_);
        if (stopped_ || savedErr_ < 0) {
            return;
        }
        stopped_ = true;
    }
    // Standard output is flushed here only when it goes into the pipe (which
    // is drained); anywhere else it may be a pipe nobody reads, and its
    // stream's lock held for good by a thread stuck writing it.
    if (savedOut_ >= 0) {
        std::fflush(stdout);
    }
    // Once no descriptor holds the pipe's write end the drain thread reads to
    // its end; a child process that inherited it can delay that, hence the limit.
    if (savedOut_ >= 0) {
        ::dup2(savedOut_, 1);
        ::close(savedOut_);
    }
    ::dup2(savedErr_, 2);
    ::close(savedErr_);
    std::unique_lock lock(mutex_);
    ended_.wait_for(lock, drainLimit, [this] { return done_; });
    const auto deadline = std::chrono::steady_clock::now() + writeLimit;
    const auto lines = static_cast<std::size_t>(std::count(all_.begin(), all_.end(), '\n'));
    if (lines > fileAfterLines && !logFile_.empty() && writeLogFile(logFile_, all_)) {
        // The last lines, where the user looks, and where the rest went.
        std::size_t from = all_.size();
        for (std::size_t n = 0; n <= tailLines && from > 0;) {
            from = all_.rfind('\n', from - 1);
            if (from == std::string::npos) {
                from = 0;
                break;
            }
            ++n;
        }
        const std::string tail = all_.substr(from == 0 ? 0 : from + 1);
        const std::string note = "konsel: all " + std::to_string(lines) +
                                 " lines logged while it drew are in " + logFile_ + "; the last " +
                                 std::to_string(tailLines) + " are above\n";
        gui::writeWithin(2, tail + note, deadline);
        return;
    }
    // The original standard error may be a pipe nobody reads: what fits.
    gui::writeWithin(2, all_, deadline);
}

}  // namespace konsel
