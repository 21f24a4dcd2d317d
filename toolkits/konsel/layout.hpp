// Places the widgets of one window in content coordinates (column 0, row 0
// is the top left of the window's scrollable area). Pure given the tree: no
// terminal needed. UI thread only.
#pragma once

#include <vector>

#include "tree.hpp"

namespace konsel {

struct WindowLayout {
    int height = 0;              // rows of content
    std::vector<Id> focusOrder;  // focusable widgets in reading order
};

// Lays out window w (its shown tab only) for a screen `width` columns wide,
// setting every placed widget's box (and each tab's header). Horizontal
// boxes wrap their children onto further rows when the width runs out.
WindowLayout layoutWindow(Tree& tree, Widget& window, int width);

// Containers deeper than this are drawn empty rather than risk the stack.
inline constexpr int maxDepth = 200;

}  // namespace konsel
