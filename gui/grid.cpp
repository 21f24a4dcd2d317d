// Grids: the library, not the plug-in, decides each child's cell.
#include "gui/log/log.hpp"
#include "gui/widget_internal.hpp"

namespace gui {

Node* Node::NewGrid(std::string_view name, std::int64_t w, std::int64_t h) {
    return detail::newWidget(this, name, WidgetType::Grid, [&](Node& g) BREL_TREE_LOCKED {
        g.W = w;
        g.H = h;
        // Cells count from 1, so the first child goes to the top left.
        g.NextW = 1;
        g.NextH = 1;
    });
}

Node* At(Node* g, std::int64_t w, std::int64_t h) {
    if (g == nullptr) {
        return nullptr;
    }
    std::int64_t nextW = 0;
    std::int64_t nextH = 0;
    {
        detail::TreeGuard tree(detail::treeLock());
        g->NextW = w;
        g->NextH = h;
        // Steps right past taken cells and wraps after column W: with W = 2 and (2,1) taken,
        // asking for (2,1) gives (1,2) if that is free.
        detail::gridIncrementLocked(g);
        // Copied under the lock, since logging must wait until it is released.
        nextW = g->NextW;
        nextH = g->NextH;
    }
    if (nextW != w || nextH != h) {
        log(logError, "At() (W,H)", w, h, " was moved to avoid a collision (W,H) =", nextW, nextH);
    }
    return g;
}

Node* Node::At(std::int64_t w, std::int64_t h) { return gui::At(this, w, h); }

// Unlike At(), stores the cell as given, without skipping taken ones.
void Node::SetNext(std::int64_t w, std::int64_t h) {
    {
        detail::TreeGuard tree(detail::treeLock());
        NextW = w;
        NextH = h;
    }
    log(debugNow, "SetNext() w,h =", w, h);
}

}  // namespace gui
