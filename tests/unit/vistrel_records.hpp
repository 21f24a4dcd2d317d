// Records as the library sends them, for the vistrel unit tests.
#pragma once

#include <cstdint>
#include <string>

#include "gui/toolkit/widget.hpp"

namespace vistrel::test {

inline gui::Action rec(gui::ActionType type, gui::WidgetType kind, std::int64_t id, std::int64_t parent,
                       std::string name) {
    gui::Action a;
    a.ActionType = type;
    a.WidgetType = kind;
    a.WidgetId = id;
    a.ParentId = parent;
    a.Text = name;
    a.Name = std::move(name);
    return a;
}

}  // namespace vistrel::test
