#include "gui/redraw.hpp"

#include <iterator>
#include <string>
#include <vector>

#include "gui/dispatch_internal.hpp"
#include "gui/locks.hpp"
#include "gui/log/log.hpp"
#include "gui/node_internal.hpp"

namespace gui {

void redraw(Node* n, aplug* p) {
    if (n == nullptr || p == nullptr || p->pluginChan == nullptr) {
        return;
    }
    // Pre-order with an explicit stack, so a deep tree cannot exhaust the
    // caller's stack. Records go out in batches: one lock and one wake-up of
    // the plug-in's reader per batch instead of per node, and the batch's
    // log lines are written just before it with one write.
    constexpr std::size_t batchSize = 256;
    std::vector<Action> batch;
    batch.reserve(batchSize);
    std::string lines;
    const auto flush = [&] {
        logdetail::writeLines(lines);
        lines.clear();
        p->pluginChan->sendAll(std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()));
        batch.clear();
    };
    std::vector<Node*> todo{n};
    while (!todo.empty()) {
        Node* cur = todo.back();
        todo.pop_back();
        Action add;
        gui::Look look;
        {
            detail::TreeGuard tree(detail::treeLock());
            add = detail::newActionLocked(cur, ActionType::Add);
            look = cur->look;
            todo.insert(todo.end(), cur->children.rbegin(), cur->children.rend());
        }
        SetWhere("brel/gui");  // as log() does before each of the library's lines
        appendLog(lines, logNow, "redo()", p->name, add.WidgetId, add.WidgetType, add.Name);
        // After the Add, what the node was last told about its look: the
        // toolkit cannot know it otherwise, and a disabled button it drew
        // enabled could be pressed.
        batch.push_back(std::move(add));
        if (!look.plain()) {
            // A copy: the replay appends to the batch it would point into.
            look.replay(Action(batch.back()), batch);
        }
        if (batch.size() >= batchSize) {
            flush();
        }
    }
    flush();
}

}  // namespace gui
