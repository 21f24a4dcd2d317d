// The start of every tree the konsel unit tests build.
#pragma once

#include "gui/toolkit/widget.hpp"
#include "tests/support/records.hpp"

namespace konsel::test {

using test_records::add;
using test_records::record;
using test_records::with;

// The fixed nodes every tree starts with, and one window (id 3) under the root.
template <class Sink>
void startTree(Sink&& apply) {
    gui::Action root = add(gui::WidgetType::Root, 0, 0, "guiBinaryTree");
    apply(root);
    apply(add(gui::WidgetType::Flag, 1, 0, "flag"));
    apply(add(gui::WidgetType::Stdout, 2, 0, "stdout"));
    apply(add(gui::WidgetType::Window, 3, 0, "main"));
}

}  // namespace konsel::test
