#include "gui/sync/task.hpp"

#include <thread>

#include "gui/sync/blocking_profile.hpp"

namespace gui {

void startTask(std::function<void()> fn) {
    recordThreadCreation();
    std::thread(std::move(fn)).detach();
}

}  // namespace gui
