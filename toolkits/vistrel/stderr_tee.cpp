#include "stderr_tee.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "gui/toolkit/thread.hpp"
#include "gui/toolkit/write_all.hpp"

namespace vistrel {

namespace {

// Guards the copying: one chunk is read and written under it, so restore()
// never interleaves with a chunk in flight and the order of lines holds.
std::mutex& copyLock() {
    static auto* m = new std::mutex;
    return *m;
}

}  // namespace

StderrTee::StderrTee(int readFd, int original, Sink sink)
    : readFd_(readFd), original_(original), sink_(std::move(sink)) {}

StderrTee* StderrTee::start(Sink sink) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        return nullptr;
    }
    // Writers to fd 2 must block on a full pipe, as they would on a slow
    // terminal, rather than lose lines.
    ::fcntl(fds[1], F_SETFL, 0);
    const int original = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (original < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return nullptr;
    }
    auto* tee = new StderrTee(fds[0], original, std::move(sink));
    {
        std::lock_guard lock(copyLock());
        ::dup2(fds[1], STDERR_FILENO);
        ::close(fds[1]);
    }
    try {
        gui::spawnDetached("vistrel-tee", [tee] { tee->run(); });
    } catch (...) {
        ::dup2(original, STDERR_FILENO);
        return nullptr;
    }
    return tee;
}

void StderrTee::run() {
    char buf[16384];
    for (;;) {
        pollfd p{readFd_, POLLIN, 0};
        if (::poll(&p, 1, -1) < 0 && errno != EINTR) {
            return;
        }
        std::lock_guard lock(copyLock());
        const ssize_t n = ::read(readFd_, buf, sizeof buf);
        if (n == 0) {
            return;  // restore() closed the last writer
        }
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR) {
                continue;
            }
            return;
        }
        gui::writeAll(original_, {buf, static_cast<std::size_t>(n)});
        sink_(std::string_view(buf, static_cast<std::size_t>(n)));
    }
}

void StderrTee::restore() {
    std::lock_guard lock(copyLock());
    ::dup2(original_, STDERR_FILENO);
    char buf[16384];
    for (;;) {
        const ssize_t n = ::read(readFd_, buf, sizeof buf);
        if (n <= 0) {
            return;
        }
        gui::writeAll(original_, {buf, static_cast<std::size_t>(n)});
    }
}

}  // namespace vistrel
