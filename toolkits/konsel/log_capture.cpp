#include "log_capture.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>

#include "gui/toolkit/thread.hpp"
#include "gui/toolkit/write_all.hpp"

namespace konsel {
namespace {

// How long the restore waits for the last lines to come out of the pipe.
constexpr std::chrono::seconds drainLimit{2};
// How long the end waits for a reader of the original standard error.
constexpr std::chrono::milliseconds writeLimit{500};

}  // namespace

bool LogCapture::start(int wakeFd, bool alsoStdout) {
    int p[2];
    if (::pipe2(p, O_CLOEXEC) != 0) {
        return false;
    }
    wakeFd_ = wakeFd;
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
    // The original standard error may be a pipe nobody reads: what fits.
    gui::writeWithin(2, all_, std::chrono::steady_clock::now() + writeLimit);
}

}  // namespace konsel
