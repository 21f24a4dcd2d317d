/*
 * Creates an Image widget through newWidget, setting no extra fields.
 */
#include "gui/widget_internal.hpp"

namespace gui {

Node* Node::NewImage(std::string_view name) { return detail::newWidget(this, name, WidgetType::Image); }

}  // namespace gui
