// What the process sets about itself before it holds a key.
#pragma once

#include <string>
#include <vector>

namespace panel {

// SIGPIPE ignored: a closed pipe on standard output is a failed write (one
// line from gui::WriteStdout), not the end of the program. The process
// made not dumpable and its core size 0: a crash must not write the API key
// to disk, and no other process of the user may read its memory. Returns
// a line for each step that failed (none normally).
std::vector<std::string> guardProcess();

}  // namespace panel
