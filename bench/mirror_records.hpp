// The Add records the library sends for the scale tree (bench/tree_shape.hpp),
// made without the library, for the benchmarks of the headless toolkit's mirror.
#pragma once

#include <cstdint>
#include <string>

#include "gui/toolkit/widget.hpp"
#include "tests/support/records.hpp"

namespace bench {

// Calls f with each record of a tree of about `widgets` widgets: the root, its
// two fixed children, a window, then boxes of 99 labels each, parents first.
template <class F>
std::int64_t forEachShapeRecord(std::int64_t widgets, F&& f) {
    using gui::WidgetType;
    f(test_records::add(WidgetType::Root, 0, 0, "guiBinaryTree"));
    f(test_records::add(WidgetType::Flag, 1, 0, "flag"));
    f(test_records::add(WidgetType::Stdout, 2, 0, "stdout"));
    f(test_records::add(WidgetType::Window, 3, 0, "scale"));
    std::int64_t id = 4;
    for (std::int64_t box = 0; id - 3 < widgets; ++box) {
        const std::int64_t boxId = id++;
        f(test_records::add(WidgetType::Box, boxId, 3, "box " + std::to_string(box)));
        for (int i = 0; i < 99; ++i) {
            f(test_records::add(WidgetType::Label, id++, boxId, "label " + std::to_string(i)));
        }
    }
    return id;  // records sent
}

}  // namespace bench
