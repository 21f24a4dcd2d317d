#include "gui/redraw.hpp"

#include "gui/dispatch_internal.hpp"
#include "gui/locks_internal.hpp"
#include "gui/log/log.hpp"

namespace gui {

void redo(Node* n, aplug* p) {
    log(logNow, "redo()", p->name, n->id, n->WidgetType, n->Name);
    p->pluginChan->send(detail::snapshot(n, ActionType::Add));
}

void redraw(Node* n, aplug* p) {
    if (n == nullptr || p == nullptr || p->pluginChan == nullptr) {
        return;
    }
    // Pre-order with an explicit stack, so a deep tree cannot exhaust the
    // caller's stack; children are read under the tree lock one node at a time.
    std::vector<Node*> todo{n};
    while (!todo.empty()) {
        Node* cur = todo.back();
        todo.pop_back();
        redo(cur, p);
        detail::TreeGuard tree(detail::treeLock());
        todo.insert(todo.end(), cur->children.rbegin(), cur->children.rend());
    }
}

}  // namespace gui
