// The JSON forms the plug-in writes: one line per record received, and the
// answers to the socket queries.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "gui/toolkit/widget.hpp"
#include "mirror.hpp"

namespace nocui {

// The enumerator's name, or its number for a value no name is known for.
nlohmann::ordered_json kindJson(gui::WidgetType kind);
nlohmann::ordered_json actionJson(gui::ActionType type);

// With masked set, S and Text are written masked.
nlohmann::ordered_json recordJson(const gui::Action& rec, bool masked);
// line(recordJson(rec, masked)) appended to out, without building the value.
void appendRecordLine(std::string& out, const gui::Action& rec, bool masked);
nlohmann::ordered_json nodeJson(const Node& node);
nlohmann::ordered_json treeJson(const std::vector<Node>& nodes);

// One line, no newline; invalid UTF-8 is replaced rather than thrown on.
std::string line(const nlohmann::ordered_json& value);

}  // namespace nocui
