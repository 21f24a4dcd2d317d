// What vistrel keeps for each widget of the library's tree. Owned by the
// Builder's mirror and touched only on the GUI thread.
#pragma once

#include <cstdint>

#include "gui/toolkit/mirror.hpp"
#include "gui/toolkit/widget.hpp"

class QWidget;
class QBoxLayout;
class QGridLayout;
class QTabWidget;
class QVBoxLayout;

namespace vistrel {
class GridColumns;
}  // namespace vistrel

namespace vistrel {

// vistrel's own state on each node of the mirror.
struct EntryView {
    // The widget that sits in the parent (a top-level window for Window and
    // Stdout); null for the root and the flag node.
    QWidget* widget = nullptr;
    // Where child widgets go: a box or a tab page's column. Null when the kind
    // takes no children, or when they go elsewhere (grid, window).
    QBoxLayout* box = nullptr;
    // Box layouts of pages and window bodies end in a stretch that new
    // children are inserted before, so they stay at the top.
    bool endsInStretch = false;
    QGridLayout* grid = nullptr;
    GridColumns* columns = nullptr;  // grids only; owned by the widget
    // A widget in a grid's cell: the grid's id and the cell, counted from 0.
    std::int64_t inGrid = -1;
    int gridRow = -1;
    int gridColumn = -1;

    // Windows only: the column holding the tabs and the body, made on demand.
    QVBoxLayout* frame = nullptr;
    QTabWidget* tabs = nullptr;
    bool shownOnce = false;
    bool hiddenByRecord = false;
};

using Entry = gui::MirrorNode<EntryView>;

// Kinds whose children vistrel lays out inside them.
inline bool isContainer(gui::WidgetType k) {
    using gui::WidgetType;
    return k == WidgetType::Window || k == WidgetType::Tab || k == WidgetType::Group ||
           k == WidgetType::Box || k == WidgetType::Grid;
}

}  // namespace vistrel
