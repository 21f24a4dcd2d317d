// Writing a whole buffer to a file or a socket.
#pragma once

#include <string_view>

namespace nocui {

// Writes all of data to fd, retrying short writes and EINTR. On a socket
// (toSocket) a peer that has gone raises no SIGPIPE; the call just fails.
bool writeAll(int fd, std::string_view data, bool toSocket = false);

}  // namespace nocui
