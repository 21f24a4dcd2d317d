// Drop-downs and combo boxes: choices are added with AddText.
#include "gui/widget_internal.hpp"

namespace gui {

Node* Node::NewDropdown(std::string_view name) { return detail::newWidget(this, name, WidgetType::Dropdown); }

Node* Node::NewCombobox(std::string_view name) { return detail::newWidget(this, name, WidgetType::Combobox); }

void Node::AddDropdownName(std::string_view name) { AddText(name); }

void Node::SetDropdownName(std::string_view name) { SetText(name); }

}  // namespace gui
