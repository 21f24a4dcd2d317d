/*
 * Makes a Button widget through newWidget, moving the caller's callback into the node's Custom.
 */
#include "gui/widget_internal.hpp"

namespace gui {

Node* Node::NewButton(std::string_view name, std::function<void()> custom) {
    return detail::newWidget(this, name, WidgetType::Button,
                             [&](Node& n) BREL_TREE_LOCKED { n.Custom = std::move(custom); });
}

}  // namespace gui
