// The record pump: the plug-in's reader hands records to the builder on the
// GUI thread.
#pragma once

#include "gui/toolkit/entry.hpp"

namespace vistrel {

class Builder;

// Starts the pump. It never waits for the GUI: records go over as queued
// calls, so the library's sends never wait behind drawing.
void startPump(gui::ActionQueue* actions, Builder* builder);

}  // namespace vistrel
