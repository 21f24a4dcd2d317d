/*
 * Makes windows and ends the process by the standard route. A new window gets StandardExit as its
 * Custom before the snapshot for its Add is taken, under a dispatch lock held until that Add is
 * sent. StandardExit logs the plug-ins, then calls Exit(0).
 */
#include <cstdint>

#include "gui/log/log.hpp"
#include "gui/plugin.hpp"
#include "gui/widget_internal.hpp"

namespace gui {

Node* Node::NewWindow(std::string_view title) {
    detail::DispatchGuard dispatch(detail::dispatchLock());
    Node* n = detail::newNode(this, title, WidgetType::Window);
    {
        detail::TreeGuard tree(detail::treeLock());
        n->Custom = StandardExit;
    }
    log(logInfo, "NewWindow()", title);
    sendAction(detail::snapshot(n, ActionType::Add));
    return n;
}

Node* Node::Window(std::string_view title) {
    log(debugError, "Window()", this);
    return NewWindow(title);
}

void Node::StandardClose() {
    std::string identity;
    {
        // Only the join needs the tree lock; the block ends before the log calls, so they run
        // without it.
        detail::TreeGuard tree(detail::treeLock());
        identity = logfmt::join(Custom);
    }
    log(debugGui, "brel/gui Standard Window Close. name =", Name());
    log(debugGui, "brel/gui Standard Window Close. n.Custom exit =", identity);
}

void StandardExit() {
    log("StandardExit() the standard window close is ending the process");
    log("StandardExit() attempt to exit each toolkit plugin");
    const auto plugins = allPlugins();
    for (std::size_t i = 0; i < plugins.size(); ++i) {
        log(static_cast<std::int64_t>(i), plugins[i]);
    }
    Exit(0);
}

}  // namespace gui
