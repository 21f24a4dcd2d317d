// The one path every constructor takes: create the child, set its fields,
// announce it with an Add.
#pragma once

#include <string_view>

#include "gui/dispatch_internal.hpp"
#include "gui/locks.hpp"
#include "gui/node.hpp"
#include "gui/node_internal.hpp"

namespace gui::detail {

// setup(Node&) runs under the tree lock and must not log.
template <class Setup>
Node* newWidget(Node* parent, std::string_view name, WidgetType type, Setup&& setup) {
    DispatchGuard dispatch(dispatchLock());
    Node* n = newNode(parent, name, type);
    Action add;
    {
        TreeGuard tree(treeLock());
        setup(*n);
        add = newActionLocked(n, ActionType::Add);
    }
    sendAction(add);
    return n;
}

inline Node* newWidget(Node* parent, std::string_view name, WidgetType type) {
    return newWidget(parent, name, type, [](Node&) {});
}

}  // namespace gui::detail
