// Writing a whole buffer to a descriptor: the library's log lines and plug-in
// images, and the toolkits' record logs and sockets. Here, in the boundary,
// because toolkits may include nothing else of the library.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstddef>
#include <string_view>

#include "gui/toolkit/abi.hpp"

namespace gui {
GUI_ABI_NAMESPACE_BEGIN

enum class WriteTo {
    File,    // write(2)
    Socket,  // send(2) without SIGPIPE: a peer that has gone just fails the call
};

// [thread-safe] Writes all of data to fd, retrying short writes and EINTR.
// Returns false on any other error (errno says which).
inline bool writeAll(int fd, std::string_view data, WriteTo to = WriteTo::File) {
    while (!data.empty()) {
        const ssize_t n = to == WriteTo::Socket ? ::send(fd, data.data(), data.size(), MSG_NOSIGNAL)
                                                : ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// [thread-safe] Writes as much of data to fd as its reader takes before the
// deadline, for the ends of the program, which must never wait on a pipe
// nobody reads. A regular file is written whole (it waits on no reader).
// Returns whether all of it went.
inline bool writeWithin(int fd, std::string_view data, std::chrono::steady_clock::time_point deadline) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return false;
    }
    if (S_ISREG(st.st_mode)) {
        return writeAll(fd, data);
    }
    const bool socket = S_ISSOCK(st.st_mode);
    while (!data.empty()) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd p{fd, POLLOUT, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 60'000)));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0 || (p.revents & POLLOUT) == 0) {
            return false;  // the time is up, or the reader has gone
        }
        // A pipe that polls writable takes PIPE_BUF bytes without waiting.
        const std::size_t chunk = std::min<std::size_t>(data.size(), PIPE_BUF);
        const ssize_t n = socket ? ::send(fd, data.data(), chunk, MSG_NOSIGNAL | MSG_DONTWAIT)
                                 : ::write(fd, data.data(), chunk);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

GUI_ABI_NAMESPACE_END
}  // namespace gui
