// The record pump: a thread that takes every record from the plug-in's queue
// as it arrives and hands it to the builder on the GUI thread.
#pragma once

#include "gui/toolkit/entry.hpp"

namespace vistrel {

class Builder;

// Starts the pump. It never waits for the GUI: records go over as queued
// calls, so the library's sends never wait behind drawing.
void startPump(gui::ActionQueue* actions, Builder* builder);
// Starts a thread that only takes records and drops them, for a toolkit that
// could not start its GUI: the library must always find its queue read.
void startDrain(gui::ActionQueue* actions);

}  // namespace vistrel
