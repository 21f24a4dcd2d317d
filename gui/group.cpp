/*
 * Creates a group with a box inside and returns the box, not the group.
 */
#include "gui/widget_internal.hpp"

namespace gui {

Node* Node::NewGroup(std::string_view name) {
    // Held across both constructors, so no other thread's change comes between them.
    detail::DispatchGuard dispatch(detail::dispatchLock());
    Node* group = detail::newWidget(this, name, WidgetType::Group);
    return group->NewBox("defaultGroupBox", false);
}

}  // namespace gui
