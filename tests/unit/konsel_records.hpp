// Records as the library sends them, for the konsel unit tests.
#pragma once

#include <string>

#include "gui/toolkit/widget.hpp"

namespace konsel::test {

inline gui::Action record(gui::ActionType type, std::int64_t id) {
    gui::Action a;
    a.ActionType = type;
    a.WidgetId = id;
    return a;
}

inline gui::Action add(std::int64_t id, std::int64_t parent, gui::WidgetType kind, std::string name) {
    gui::Action a = record(gui::ActionType::Add, id);
    a.ParentId = parent;
    a.WidgetType = kind;
    a.Name = name;
    a.Text = std::move(name);
    return a;
}

// The fixed nodes every tree starts with, and one window (id 3) under the root.
template <class Sink>
void startTree(Sink&& apply) {
    gui::Action root = add(0, 0, gui::WidgetType::Root, "guiBinaryTree");
    apply(root);
    apply(add(1, 0, gui::WidgetType::Flag, "flag"));
    apply(add(2, 0, gui::WidgetType::Stdout, "stdout"));
    apply(add(3, 0, gui::WidgetType::Window, "main"));
}

}  // namespace konsel::test
