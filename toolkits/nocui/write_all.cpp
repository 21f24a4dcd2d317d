/*
 * Sends a buffer in as many calls as it takes, cutting off the accepted part each time.
 */
#include "write_all.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace nocui {

bool writeAll(int fd, std::string_view data, bool toSocket) {
    while (!data.empty()) {
        const ssize_t n = toSocket ? ::send(fd, data.data(), data.size(), MSG_NOSIGNAL)
                                   : ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Zero counts as failure too, since a retry could repeat without end.
        if (n <= 0) {
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace nocui
