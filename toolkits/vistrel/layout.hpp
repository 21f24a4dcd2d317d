// Where a widget sits in its parent, and the spacing records (Margin, Pad,
// Expand) that change how it sits there. GUI thread only.
#pragma once

#include "entry.hpp"

class QScrollArea;

namespace vistrel {

// A page that scrolls when its content is larger than the window: a column
// whose children stay at the top. *column receives the column's layout.
QScrollArea* scrollingColumn(QBoxLayout** column);

// Puts child's widget into parent: a window's tabs or body, a tab page, a
// box, a group, or the grid cell (AtW, AtH) counted from 1. Returns false
// when parent takes no children.
bool place(Entry& parent, Entry& child, std::int64_t atW, std::int64_t atH);
// Takes child's widget out of whatever holds it; it stays alive, hidden.
void unplace(Entry& child);

// Margin/Unmargin: the space around a container's children (or inside a
// plain widget).
void setMargins(Entry& e, bool on);
// Pad/Unpad: the space between a container's children.
void setPadding(Entry& e, bool on);
// Pad with Expand: the widget takes the room its parent has to spare.
void setExpand(Entry& e);
// Show/Hide of a widget inside a parent (a tab hides its tab too).
void setShown(Entry& e, bool shown);

}  // namespace vistrel
