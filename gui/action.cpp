// Turning nodes into records, and sending a record to every plug-in.
#include "gui/dispatch_internal.hpp"
#include "gui/locks_internal.hpp"
#include "gui/log/log.hpp"
#include "gui/node.hpp"
#include "gui/node_internal.hpp"
#include "gui/plugin.hpp"
#include "gui/toolkit/mask.hpp"

namespace gui {

Action detail::newActionLocked(Node* n, ActionType kind) {
    Action a;
    a.ActionType = kind;
    if (n == nullptr) {
        return a;
    }
    a.Name = n->Name;
    a.Text = n->Text;
    a.WidgetId = n->id;
    a.B = n->B;
    a.I = n->I;
    a.S = n->S;
    a.X = n->X;
    a.Y = n->Y;
    a.AtW = n->AtW;
    a.AtH = n->AtH;
    a.WidgetType = n->WidgetType;
    a.Password = n->Password;
    if (n->parent != nullptr) {
        a.ParentId = n->parent->id;
    }
    return a;
}

Action newAction(Node* n, ActionType kind) {
    detail::TreeGuard tree(detail::treeLock());
    return detail::newActionLocked(n, kind);
}

namespace detail {

__attribute__((weak)) double sendPauseSeconds() { return 0.02; }

Action snapshot(Node* n, ActionType kind) { return newAction(n, kind); }

std::string shown(const Node* n, std::string_view value) {
    return n != nullptr && n->Password ? passwordMask(value) : std::string(value);
}

}  // namespace detail

void sendAction(const Action& a) {
    detail::DispatchGuard dispatch(detail::dispatchLock());
    // Appends happen under the dispatch lock too, so the list cannot change
    // while it is walked here.
    for (aplug* p : detail::pluginList()) {
        log(debugPlugin, "Action() aplug =", p->name, "Action type=", a.ActionType);
        if (p->faulted) {
            continue;  // one of its entry points threw: it is not called again
        }
        if (p->pluginChan == nullptr) {
            log(logInfo, "Action() retrieving the aplug.PluginChannel()", p->name);
            ActionQueue* q = detail::askQueue(p);
            detail::setPluginChan(p, q);
            log(logInfo, "Action() retrieved", static_cast<const void*>(q));
            if (q == nullptr) {
                // Nothing to send on: skip this record for this plug-in and ask
                // again at the next one, rather than wait on a queue that is not there.
                log(logInfo, "Action() no queue yet for plugin", p->name, "SKIPPING");
                continue;
            }
        }
        log(logInfo, "Action() SEND to pluginChan", p->name);
        p->pluginChan->send(a);
        Sleep(detail::sendPauseSeconds());
    }
}

}  // namespace gui
