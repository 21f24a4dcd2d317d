/*
 * Adds a tab to the nearest Window at or above the node, climbing parent by parent, and throws
 * Fatal if it meets none before the root.
 */
#include <string>

#include "gui/log/log.hpp"
#include "gui/sync/fatal.hpp"
#include "gui/widget_internal.hpp"

namespace gui {

Node* Node::NewTab(std::string_view text) {
    detail::DispatchGuard dispatch(detail::dispatchLock());
    if (WidgetType() == gui::WidgetType::Window) {
        Node* tab = detail::newWidget(this, text, gui::WidgetType::Tab);
        // The caller gets the box inside the tab, not the tab itself: text "Net" returns "Net
        // box".
        return tab->NewBox(std::string(text) + " box", true);
    }
    log(logError, "NewTab() is being requested on something that isn't a Window. node =", this);
    Node* up = Parent();
    if (up == nullptr) {
        log(logError, "NewTab() TODO: make a window here", this);
        throw Fatal("NewTab did not get passed a window");
    }
    log(logError, "NewTab() parent =", up);
    if (up == me.rootNode) {
        log(logError, "NewTab() TODO: make or find a window here", this);
        throw Fatal("NewTab() did not get passed a window");
    }
    // Runs with this call's guard still held, so the dispatch lock must allow re-entry by its own
    // thread.
    return up->NewTab(text);
}

}  // namespace gui
