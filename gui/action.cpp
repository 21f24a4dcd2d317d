// Turning nodes into records, and sending a record to every plug-in.
#include <charconv>
#include <cstdlib>
#include <string_view>

#include "gui/dispatch_internal.hpp"
#include "gui/locks.hpp"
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
    a.Name = n->Name();
    a.Text = n->Text;
    a.WidgetId = n->id();
    a.B = n->B;
    a.I = n->I;
    a.S = n->S;
    a.X = n->X;
    a.Y = n->Y;
    a.AtW = n->AtW;
    a.AtH = n->AtH;
    a.WidgetType = n->WidgetType();
    a.Password = n->Password;
    if (n->parent != nullptr) {
        a.ParentId = n->parent->id();
    }
    return a;
}

Action newAction(Node* n, ActionType kind) {
    detail::TreeGuard tree(detail::treeLock());
    return detail::newActionLocked(n, kind);
}

namespace detail {

namespace {

// BREL_SEND_PAUSE_MS: whole milliseconds, 0 to 1000; anything else keeps the
// default. Logged once when set, so a run's timing can be read off its log.
double pauseFromEnvironment() {
    constexpr double defaultSeconds = 0.02;
    const char* v = std::getenv("BREL_SEND_PAUSE_MS");
    if (v == nullptr) {
        return defaultSeconds;
    }
    const std::string_view text(v);
    int ms = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), ms);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || ms < 0 || ms > 1000) {
        log(true, "sendAction() BREL_SEND_PAUSE_MS =", text, "is not 0 to 1000 ms: the pause stays 20 ms");
        return defaultSeconds;
    }
    log(true, "sendAction() BREL_SEND_PAUSE_MS = pause of", ms, "ms after each record");
    return ms / 1000.0;
}

}  // namespace

// Read once, at the first record (the library's own start-up sends it).
__attribute__((weak)) double sendPauseSeconds() {
    static const double pause = pauseFromEnvironment();
    return pause;
}

Action snapshot(Node* n, ActionType kind) { return newAction(n, kind); }

std::string shown(const Node* n, std::string_view value) {
    bool password = false;
    if (n != nullptr) {
        TreeGuard tree(treeLock());
        password = n->Password;
    }
    if (password)
        return passwordMask(value);
    // Values often come from outside (a zone's records): on a log line a
    // control character could drive the terminal or start a forged line, so
    // C0 controls, DEL and C1 controls are written as escapes; other text,
    // backslashes too, is unchanged.
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        const auto u = static_cast<unsigned char>(value[i]);
        const bool c1 = u == 0xC2 && i + 1 < value.size() &&
                        static_cast<unsigned char>(value[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(value[i + 1]) < 0xA0;
        if (u >= 0x20 && u != 0x7F && !c1) {
            out += value[i];
        } else if (u == '\n') {
            out += "\\n";
        } else if (u == '\r') {
            out += "\\r";
        } else if (u == '\t') {
            out += "\\t";
        } else if (c1) {
            const auto v = static_cast<unsigned char>(value[++i]);
            out += "\\u00";
            out += hex[v >> 4];
            out += hex[v & 0xF];
        } else {
            out += "\\x";
            out += hex[u >> 4];
            out += hex[u & 0xF];
        }
    }
    return out;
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
