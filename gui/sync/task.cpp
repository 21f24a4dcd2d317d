#include "gui/sync/task.hpp"

#include <thread>

namespace gui {

void startTask(std::function<void()> fn) { std::thread(std::move(fn)).detach(); }

}  // namespace gui
