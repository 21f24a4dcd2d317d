// Threads of konsel's own.
#pragma once

#include <functional>

namespace konsel {

// Starts a detached thread with the asynchronous signals blocked, so the
// host's signal handling (and SIGWINCH, which konsel's handler turns into a
// wake-up) never runs on a konsel thread. Throws std::system_error if no
// thread can be started. Any thread.
void spawnDetached(std::function<void()> body);

}  // namespace konsel
