#include "gui/redraw.hpp"

#include "gui/dispatch_internal.hpp"
#include "gui/locks_internal.hpp"
#include "gui/node_internal.hpp"
#include "gui/log/log.hpp"

namespace gui {

void redraw(Node* n, aplug* p) {
    if (n == nullptr || p == nullptr || p->pluginChan == nullptr) {
        return;
    }
    // Pre-order with an explicit stack, so a deep tree cannot exhaust the
    // caller's stack. Records go out in batches: one lock and one wake-up of
    // the plug-in's reader per batch instead of per node.
    constexpr std::size_t batchSize = 256;
    std::vector<Action> batch;
    batch.reserve(batchSize);
    const auto flush = [&] {
        p->pluginChan->sendAll(batch.begin(), batch.end());
        batch.clear();
    };
    std::vector<Node*> todo{n};
    while (!todo.empty()) {
        Node* cur = todo.back();
        todo.pop_back();
        log(logNow, "redo()", p->name, cur->id, cur->WidgetType, cur->Name);
        {
            detail::TreeGuard tree(detail::treeLock());
            batch.push_back(detail::newActionLocked(cur, ActionType::Add));
            todo.insert(todo.end(), cur->children.rbegin(), cur->children.rend());
        }
        if (batch.size() == batchSize) {
            flush();
        }
    }
    flush();
}

}  // namespace gui
