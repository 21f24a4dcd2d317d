#include "gui/sync/blocking_profile.hpp"

#include "gui/sync/stack_profile.hpp"

namespace gui {

namespace {
// Never destroyed: tasks may record while the process ends.
StackProfile& blocking() {
    static auto* p = new StackProfile;
    return *p;
}
StackProfile& creation() {
    static auto* p = new StackProfile;
    return *p;
}
}  // namespace

// Skip this function and the queue or wait group's own frame.
void recordBlocking(std::string_view what, std::chrono::nanoseconds waited) {
    blocking().record(what, captureFrames(2), waited);
}

std::string blockingProfile() { return blocking().text("blocking profile", true); }

// Skip this function and startTask.
void recordThreadCreation() { creation().record("thread started", captureFrames(2), {}); }

std::string threadCreationProfile() { return creation().text("thread-creation profile", false); }

}  // namespace gui
