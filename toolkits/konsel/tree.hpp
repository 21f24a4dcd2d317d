// konsel's copy of the widget tree, built from the library's records alone,
// with the state only the screen needs (layout boxes, cursor, scroll, which
// window and tab are shown). Owned by the UI thread; not synchronised.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gui/toolkit/mirror.hpp"
#include "gui/toolkit/widget.hpp"

namespace konsel {

using Id = std::int64_t;

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
    bool meetsRows(int top, int bottom) const { return y < bottom && y + h > top; }
};

// konsel's own state on each node: the screen's, never sent back unless the
// user changes a value.
struct WidgetView {
    std::size_t cursor = 0;       // byte offset into S while editing
    int lineScroll = 0;           // first line shown of a multi-line text box
    Id currentTab = 0;            // Window: the tab shown (0: the first)
    int scroll = 0;               // Window: first content row shown
    Id focus = 0;                 // Window: the widget that had the focus
    Rect box;                     // laid-out place, in content rows (Layout)
    Rect header;                  // Tab: its entry in the tab bar
    std::int64_t headerRow = -1;  // Grid: the row (AtH) kept on screen while it scrolls; -1: none
    int relX = 0, relY = 0;       // place inside the parent, set by measuring
};

using Widget = gui::MirrorNode<WidgetView>;

// What a record did, for the UI to act on.
struct Applied {
    bool layout = false;             // sizes or places may have changed
    bool redraw = false;             // something visible may have changed
    std::optional<std::string> log;  // a line for the log pane (Dump)
};

class Tree {
    // What konsel keeps beside the mirror's own fields, in step with it.
    struct Hooks : gui::NoHooks {
        Tree* tree;
        // For the record being applied: the chosen value a drop-down keeps,
        // and whether a new value moves the cursor.
        bool keepChoice = false;
        bool newValue = false;
        std::string chosen;
        std::size_t chosenCursor = 0;
        void created(Widget& w, const gui::Action& rec);
        void changing(Widget& w, const gui::Action& rec);
        void changed(Widget& w, const gui::Action& rec);
        void deleting(Widget& w);
        void refused(Widget& w, const std::string& line);
    };
    using Nodes = gui::Mirror<WidgetView, Hooks>;

public:
    Tree() : hooks_{.tree = this}, nodes_(hooks_) {}
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;

    Applied apply(const gui::Action& rec);

    Widget* find(Id id) { return nodes_.find(id); }
    const Widget* find(Id id) const { return nodes_.find(id); }
    // The widgets attached under w, in the order they came.
    Nodes::Children children(const Widget& w) const { return nodes_.children(w); }
    std::size_t size() const { return nodes_.size(); }
    bool closed() const { return nodes_.closed(); }
    const Nodes& mirror() const { return nodes_; }

    // Windows the user can switch to, in creation order; hidden ones left out.
    std::vector<Id> windows() const;
    Id currentWindow() const { return current_; }
    void showWindow(Id id);
    // The user closed it: hidden here, its event already sent.
    void closeWindow(Id id);

    // The tab shown in window w (0 if it has none).
    Id shownTab(const Widget& window) const;

    // One line describing a widget as konsel sees it (password masked).
    std::string describe(const Widget& w) const;

private:
    void pickWindowAfter(Id gone);

    Hooks hooks_;  // before nodes_, which calls it
    Nodes nodes_;
    std::vector<Id> windowOrder_;
    Id current_ = 0;
    std::optional<std::string> refusal_;  // the line of a parent link refused by this record
};

using gui::hasChoices;
bool isContainer(gui::WidgetType kind);

}  // namespace konsel
