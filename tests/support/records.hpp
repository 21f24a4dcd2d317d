// Records as the library sends them, made without the library, for the
// toolkit tests and benchmarks. One argument order everywhere: what kind of
// node, its id, its parent's id, then its name.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "gui/toolkit/widget.hpp"

namespace test_records {

// A record about node id with every other field empty.
inline gui::Action record(gui::ActionType type, std::int64_t id) {
    gui::Action a;
    a.ActionType = type;
    a.WidgetId = id;
    return a;
}

// The Add of a node whose text is its name, as the library's New... calls
// make a label, a button or a container.
inline gui::Action add(gui::WidgetType kind, std::int64_t id, std::int64_t parent, std::string name = {}) {
    gui::Action a = record(gui::ActionType::Add, id);
    a.WidgetType = kind;
    a.ParentId = parent;
    a.Text = name;
    a.Name = std::move(name);
    return a;
}

// The Add of an entry that holds value (in Text and S, as after SetText); a
// password entry's when password is set.
inline gui::Action add(gui::WidgetType kind, std::int64_t id, std::int64_t parent, std::string name,
                       const std::string& value, bool password = false) {
    gui::Action a = add(kind, id, parent, std::move(name));
    a.Text = value;
    a.S = value;
    a.Password = password;
    return a;
}

// The same node under another kind of record: what a change sends.
inline gui::Action with(gui::ActionType type, gui::Action snapshot) {
    snapshot.ActionType = type;
    return snapshot;
}

// Hands apply the nodes every tree starts with (the root, its "flag" and
// "stdout"), then one window (id 3) under the root.
template <class Sink>
void startTree(Sink&& apply, const std::string& window = "main") {
    apply(add(gui::WidgetType::Root, 0, 0, "guiBinaryTree"));
    apply(add(gui::WidgetType::Flag, 1, 0, "flag"));
    apply(add(gui::WidgetType::Stdout, 2, 0, "stdout"));
    apply(add(gui::WidgetType::Window, 3, 0, window));
}

}  // namespace test_records
