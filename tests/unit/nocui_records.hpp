// Records as the library sends them, for the nocui tests.
#pragma once

#include <cstdint>
#include <string>

#include "gui/toolkit/widget.hpp"

namespace nocui_test {

// An Add of a node; value goes into Text and S, as after SetText.
inline gui::Action add(gui::WidgetType kind, std::int64_t id, std::int64_t parent, std::string name = {},
                       const std::string& value = {}, bool password = false) {
    return gui::Action{.ActionType = gui::ActionType::Add,
                       .WidgetType = kind,
                       .WidgetId = id,
                       .ParentId = parent,
                       .Text = value,
                       .Name = std::move(name),
                       .S = value,
                       .Password = password};
}

// The same snapshot under another kind of record.
inline gui::Action with(gui::ActionType type, gui::Action snapshot) {
    snapshot.ActionType = type;
    return snapshot;
}

}  // namespace nocui_test
