/*
 * Takes user events off me.guiChan on one thread, stores the reported value in the widget
 * concerned and hands that widget's callback to a set of worker threads. watchCallback() finds the
 * node by id, doUserEvent() stores by the node's kind, and doCustom() copies the callback and
 * submits it. startEventLoop() has to come before any of this, since it makes the runner that
 * doCustom() uses. Watchdog() stands apart: it keeps its calling thread busy with a periodic log
 * line.
 */
#include "gui/event_loop.hpp"

#include <string>

#include "gui/dispatch_internal.hpp"
#include "gui/locks.hpp"
#include "gui/log/log.hpp"
#include "gui/sync/task.hpp"
#include "gui/sync/task_runner.hpp"

namespace gui {

namespace {

// The callbacks' threads. Made by the start-up before the event loop runs,
// never destroyed (its threads use it to the end).
TaskRunner* callbackRunner = nullptr;

}  // namespace

void watchCallback() {
    log(logInfo, "watchCallback() START");
    for (;;) {
        log(logInfo, "watchCallback() restarted select for toolkit user events");
        std::optional<Action> received = me.guiChan->receive();
        if (!received) {
            // No plug-in can send any more: the program goes on without user
            // events, as it does when no toolkit loaded.
            log(logError, "watchCallback() the event queue was closed; no more user events");
            return;
        }
        const Action& a = *received;
        // Quit and EnableDebug are handled before the lookup because they are acted on without
        // their widget id.
        if (a.ActionType == ActionType::UserQuit) {
            log(logInfo, "doUserEvent() User sent Quit()");
            doCustom(me.rootNode);
            Exit("brel/gui toolkit.UserQuit");
        }
        if (a.ActionType == ActionType::EnableDebug) {
            log(logInfo, "doUserEvent() Enable Debugging Window");
            // Runs on this thread, so no further event is read until it returns.
            DebugWindow();
            continue;
        }
        Node* n = FindId(me.rootNode, a.WidgetId);
        // An id that is not in the tree drops the event and the loop goes on.
        if (n == nullptr) {
            log(logError, "watchCallback() UNKNOWN widget id =", a.WidgetId, a.Name);
            continue;
        }
        log(logInfo, "watchCallback() FOUND widget id =", n->id(), n->Name());
        doUserEvent(n, a);
    }
}

void doUserEvent(Node* n, const Action& a) {
    log(logInfo, "doUserEvent() node =", n->id(), n->Name());
    // By the kind in the tree, not the one the plug-in claims. The value is
    // stored under the tree lock only, so events are taken during a long build.
    switch (n->WidgetType()) {
        // Windows and buttons have no value to store; their event goes straight to the callback.
        case WidgetType::Window:
            log(logInfo, "doUserEvent() node =", n->id(), n->Name(), "window closed");
            break;
        case WidgetType::Button:
            log(logInfo, "doUserEvent() node =", n->id(), n->Name(), "button clicked");
            break;
        case WidgetType::Checkbox: {
            {
                detail::TreeGuard tree(detail::treeLock());
                n->B = a.B;
            }
            log(logInfo, "doUserEvent() node =", n->id(), n->Name(), "set to:", a.B);
            break;
        }
        case WidgetType::Dropdown:
        case WidgetType::Combobox:
        case WidgetType::Textbox: {
            {
                detail::TreeGuard tree(detail::treeLock());
                n->S = a.S;
            }
            // Logged through shown(), because the text may come from a password entry.
            log(logInfo, "doUserEvent() node =", n->id(), n->Name(), "set to:", detail::shown(n, a.S));
            break;
        }
        case WidgetType::Slider:
        case WidgetType::Spinner: {
            {
                detail::TreeGuard tree(detail::treeLock());
                n->I = a.I;
            }
            log(logInfo, "doUserEvent() node =", n->id(), n->Name(), "set to:", a.I);
            break;
        }
        // Other kinds, a label for instance, return here and so never reach doCustom().
        default:
            log(logInfo, "doUserEvent() type =", n->WidgetType());
            return;
    }
    doCustom(n);
}

void doCustom(Node* n) {
    std::function<void()> custom;
    bool b = false;
    {
        // Callback and flag are copied under the lock and used after its release, so the callback
        // does not run with the tree lock held.
        detail::TreeGuard tree(detail::treeLock());
        custom = n->Custom;
        b = n->B;
    }
    log(logInfo, "doUserEvent() widget =", n->id(), n->Name(), n->WidgetType(), b);
    if (!custom) {
        log(debugError, "Custom() = nil. SKIPPING");
        return;
    }
    // Moves the local copy; the node keeps its callback for the next event.
    callbackRunner->submit(std::move(custom));
}

void Watchdog() {
    for (std::int64_t i = 1;; ++i) {
        log(logInfo, "gui.Watchdog() is alive. give me something to do.", i);
        if (me.rootNode == nullptr) {
            log(logInfo, "me.rootNode == nil", i);
        } else if (logVerbose.load()) {
            ListChildren(me.rootNode, true);
        }
        // Tenths to seconds: 100 gives 10.0, and 5 gives 0.5 because the division is not an
        // integer one. Read afresh each round, so a change counts from the next sleep.
        Sleep(static_cast<double>(watchtime.load()) / 10.0);
    }
}

void startEventLoop() {
    // Must exist before the event thread starts, as doCustom() uses the pointer without a null
    // test.
    callbackRunner = new TaskRunner(maxCallbacks, [](std::function<void()> work) {
        return tryStartThread(std::move(work), "brel-callback");
    });
    startTask(watchCallback, "brel-events");
}

}  // namespace gui
