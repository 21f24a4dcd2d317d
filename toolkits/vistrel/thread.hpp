// Threads of the plug-in's own.
#pragma once

#include <functional>

namespace vistrel {

// Starts a detached thread with the asynchronous signals blocked, so that the
// host's signal handling never runs on a plug-in thread. Throws
// std::system_error if no thread can be started.
void spawnDetached(std::function<void()> body);

}  // namespace vistrel
