// Writing a whole buffer to a descriptor.
#pragma once

#include <string_view>

namespace gui {

// Writes all of data to fd, retrying short writes and EINTR. Returns false on
// any other error (errno says which).
bool writeAll(int fd, std::string_view data);

}  // namespace gui
