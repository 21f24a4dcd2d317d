// How a node was last asked to look: what Show/Hide, Enable/Disable,
// Margin/Unmargin, Pad/Unpad and Expand set. The toolkits keep the effect;
// the node keeps this much so that a toolkit loaded late can be brought to
// the same state (gui/redraw.cpp).
#pragma once

#include <vector>

#include "gui/toolkit/widget.hpp"

namespace gui {

// One byte, so it costs nothing beside the node's other flags. Shown and
// enabled are what every toolkit gives a new widget, so only their opposite
// is kept; a toolkit's own margin and pad are not known here, so for those
// both "never set" and each setting are kept.
struct Look {
    bool hidden : 1 = false;
    bool disabled : 1 = false;
    bool marginSet : 1 = false;
    bool margin : 1 = false;
    bool padSet : 1 = false;
    bool pad : 1 = false;
    bool expand : 1 = false;  // Unpad clears it with the pad

    // Takes in a record of kind `kind` (Expand() sends a Pad with expand).
    // Kinds that do not change the look leave it as it is.
    void apply(ActionType kind, bool withExpand);
    // Whether anything differs from a new widget's look.
    bool plain() const { return !hidden && !disabled && !marginSet && !padSet && !expand; }
    // The records that bring a widget just added to this look, in a fixed
    // order (Hide, Disable, Margin or Unmargin, Pad or Unpad, the Pad with
    // Expand), each a copy of `node` with its kind (and Expand) set.
    void replay(const Action& node, std::vector<Action>& out) const;
};

}  // namespace gui
