// User events from the GUI thread to the library's event queue, through an
// unbounded queue and a thread of vistrel's own: the library's queue holds one
// record, and the screen must not freeze while the library is busy.
#pragma once

#include "event_sink.hpp"
#include "gui/toolkit/entry.hpp"

namespace vistrel {

class EventSender final : public EventSink {
public:
    // Starts the sending thread. Lives for the whole run (never destroyed:
    // its thread may be waiting in guiChan at exit).
    explicit EventSender(gui::ActionQueue* guiChan);
    // [any thread] Never blocks.
    void send(gui::Action event) override;

private:
    gui::ActionQueue* guiChan_;
    gui::ActionQueue* pending_;  // unbounded; owned here, never freed
};

}  // namespace vistrel
