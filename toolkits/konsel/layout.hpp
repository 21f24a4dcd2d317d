// Places the widgets of one window in content coordinates (column 0, row 0
// is the top left of the window's scrollable area). Pure given the tree: no
// terminal needed. UI thread only.
#pragma once

#include <vector>

#include "tree.hpp"

namespace konsel {

struct WindowLayout {
    int height = 0;              // rows of content
    int barRows = 0;             // the tab bar with its rule, kept above the content
    std::vector<Id> focusOrder;  // focusable widgets in reading order, the tab bar's last
};

// A grid's columns never shrink below this when long labels are cut.
inline constexpr int minCutColumn = 8;

// Lays out window w (its shown tab only) for a screen `width` columns wide,
// setting every placed widget's box (and each tab's header, in rows of the
// bar). Horizontal boxes wrap their children onto further rows when the width
// runs out. Grid rows are packed; a grid wider than offered cuts its widest
// columns of labels (the label's box is then narrower than its text).
// Multi-line text boxes get boxRows rows of text (the controller grows them
// with the terminal).
WindowLayout layoutWindow(Tree& tree, Widget& window, int width, int boxRows = 4);

// Containers deeper than this are drawn empty rather than risk the stack.
inline constexpr int maxDepth = 200;

}  // namespace konsel
