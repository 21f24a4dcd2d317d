/*
 * Passes events through two queues: send() puts them in a pending one, and a detached thread moves
 * them on in order.
 */
#include "event_sender.hpp"

#include <cstdint>
#include <limits>

#include "gui/toolkit/thread.hpp"

namespace vistrel {

EventSender::EventSender(gui::ActionQueue* guiChan)
    : guiChan_(guiChan), pending_(new gui::ActionQueue(std::numeric_limits<std::size_t>::max())) {
    // Local copies let the thread hold the queues themselves and not this.
    gui::ActionQueue* pending = pending_;
    gui::ActionQueue* out = guiChan_;
    gui::spawnDetached("vistrel-sender", [pending, out] {
        while (auto ev = pending->receive()) {
            if (!out->send(std::move(*ev))) {
                return;  // the library closed its queue: nobody listens any more
            }
        }
    });
}

void EventSender::send(gui::Action event) { pending_->send(std::move(event)); }

}  // namespace vistrel
