// The replay of the tree to one plug-in that has just been connected.
#pragma once

#include "gui/node.hpp"
#include "gui/plugin.hpp"

namespace gui {

// Sends n and its whole subtree to p as Add records, parents first, siblings in
// creation order, with no pause, each logged under logNow as "redo()". Caller
// holds the dispatch lock.
void redraw(Node* n, aplug* p) BREL_REQUIRES(detail::dispatchLock());

}  // namespace gui
