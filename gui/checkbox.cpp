#include "gui/widget_internal.hpp"

namespace gui {

// No default callback: an unset check box logs "Custom() = nil" when changed.
Node* Node::NewCheckbox(std::string_view name) { return detail::newWidget(this, name, WidgetType::Checkbox); }

}  // namespace gui
