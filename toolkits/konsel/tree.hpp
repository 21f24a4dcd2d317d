// konsel's copy of the widget tree, built from the library's records alone,
// with the state only the screen needs (layout boxes, cursor, scroll, which
// window and tab are shown). Owned by the UI thread; not synchronised.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "gui/toolkit/widget.hpp"

namespace konsel {

using Id = std::int64_t;

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
    bool meetsRows(int top, int bottom) const { return y < bottom && y + h > top; }
};

struct Widget {
    Id id = 0;
    Id parent = 0;
    gui::WidgetType kind = gui::WidgetType::Unknown;
    std::string name;
    std::string text;
    std::string S;
    bool B = false;
    std::int64_t I = 0;
    std::int64_t X = 0;
    std::int64_t Y = 0;
    std::int64_t AtW = 0;
    std::int64_t AtH = 0;
    bool password = false;
    bool enabled = true;
    bool shown = true;
    bool margin = false;
    bool pad = false;
    bool expand = false;
    std::vector<std::string> choices;  // Dropdown and Combobox
    std::vector<Id> children;          // in the order they were attached
    bool attached = false;

    // Screen state, never sent back unless the user changes a value.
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

// What a record did, for the UI to act on.
struct Applied {
    bool layout = false;             // sizes or places may have changed
    bool redraw = false;             // something visible may have changed
    std::optional<std::string> log;  // a line for the log pane (Dump)
};

class Tree {
public:
    Applied apply(const gui::Action& rec);

    Widget* find(Id id);
    const Widget* find(Id id) const;
    std::size_t size() const { return nodes_.size(); }
    bool closed() const { return closed_; }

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
    void add(const gui::Action& rec);
    void update(Widget& w, const gui::Action& rec);
    void attach(Widget& w);
    void detach(Widget& w);
    void remove(Id id);
    void pickWindowAfter(Id gone);
    bool isWindow(Id id) const;

    std::unordered_map<Id, Widget> nodes_;
    // Children waiting for a parent that has not arrived yet.
    std::unordered_map<Id, std::vector<Id>> orphans_;
    std::vector<Id> windowOrder_;
    Id current_ = 0;
    bool closed_ = false;
};

bool hasChoices(gui::WidgetType kind);
bool isContainer(gui::WidgetType kind);

}  // namespace konsel
