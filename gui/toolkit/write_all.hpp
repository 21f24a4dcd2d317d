// Writing a whole buffer to a descriptor: the library's log lines and plug-in
// images, and the toolkits' record logs and sockets. Here, in the boundary,
// because toolkits may include nothing else of the library.
#pragma once

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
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

GUI_ABI_NAMESPACE_END
}  // namespace gui
