// Threads of konsel's own.
#pragma once

#include <functional>

namespace konsel {

// Starts a detached thread with the asynchronous signals blocked, so the
// host's signal handling (and SIGWINCH, which konsel's handler turns into a
// wake-up) never runs on a konsel thread. Throws std::system_error if no
// thread can be started. Any thread.
// `name` (at most 15 bytes) shows in ps and /proc, to tell konsel's threads apart.
void spawnDetached(const char* name, std::function<void()> body);

}  // namespace konsel
