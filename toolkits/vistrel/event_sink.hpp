// Where user events go. The GUI thread only ever hands an event over; the
// sending to the library's queue (which waits) happens elsewhere.
#pragma once

#include "gui/toolkit/widget.hpp"

namespace vistrel {

class EventSink {
public:
    virtual ~EventSink() = default;
    // [gui-thread] Must not block.
    virtual void send(gui::Action event) = 0;
};

}  // namespace vistrel
