// The fault catcher: runs functions one after another, stops any
// unrecoverable error they raise and keeps the first one, value and stack.
#pragma once

#include <functional>
#include <optional>

#include "gui/sync/fatal.hpp"

namespace gui {

// Not shared between threads: one catcher belongs to the task that runs it.
class FaultCatcher {
public:
    // Runs fn; a Fatal it raises stops there. Returns whether fn returned
    // normally. Any other exception passes through.
    bool run(const std::function<void()>& fn) {
        std::optional<Fatal> raised = catchFatal(fn);
        if (!raised) {
            return true;
        }
        if (!first_) {
            first_ = std::move(raised);
        }
        return false;
    }
    // The first error caught, if any.
    const std::optional<Fatal>& first() const { return first_; }

private:
    std::optional<Fatal> first_;
};

}  // namespace gui
