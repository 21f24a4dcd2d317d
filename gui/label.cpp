/*
 * Creates a Label widget through newWidget, passing its text as the name.
 */
#include "gui/widget_internal.hpp"

namespace gui {

Node* Node::NewLabel(std::string_view text) { return detail::newWidget(this, text, WidgetType::Label); }

}  // namespace gui
