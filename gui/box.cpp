/*
 * Makes a Box widget through the shared newWidget helper, storing horizontal in B.
 */
#include "gui/widget_internal.hpp"

namespace gui {

Node* Node::NewBox(std::string_view name, bool horizontal) {
    return detail::newWidget(this, name, WidgetType::Box,
                             [&](Node& n) BREL_TREE_LOCKED { n.B = horizontal; });
}

}  // namespace gui
