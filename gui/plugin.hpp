// The registry of loaded toolkit plug-ins.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "gui/node.hpp"
#include "gui/toolkit/entry.hpp"

namespace gui {

// One loaded plug-in. Lives until the process ends (a shared object is never
// unloaded). name and filename never change once listed; pluginChan is
// written under the plug-in list's lock.
struct aplug {
    std::string name;
    std::string filename;
    void* plug = nullptr;  // the shared object's handle; null for an in-process plug-in
    CallbackFn Callback = nullptr;
    ActionQueue* pluginChan = nullptr;
    PluginChannelFn PluginChannel = nullptr;
    // Set when one of its entry points threw: it is never called again.
    // Written and read under the dispatch lock.
    bool faulted BREL_GUARDED_BY(detail::dispatchLock()) = false;

    std::string logString() const;
};

// A copy of the list in load order, taken under the list's own lock, so a
// reader never waits behind a long build.
std::vector<aplug*> allPlugins();

namespace detail {

// Lists p, asks it for its queue and, if one came back, hands it the event
// queue. Returns whether p is connected (has a queue). Caller holds the
// dispatch lock.
bool connectPlugin(aplug* p) BREL_REQUIRES(dispatchLock());

// The calls into a plug-in's entry points, made on the thread that loads or
// sends, with the dispatch lock held. Whatever an entry point throws is
// caught here, logged, and marks p faulted.
//
// askQueue: p's PluginChannel; its queue, or null for none or a throw.
ActionQueue* askQueue(aplug* p) BREL_REQUIRES(dispatchLock());
// giveEventQueue: p's Callback with the library's event queue; false if it threw.
bool giveEventQueue(aplug* p) BREL_REQUIRES(dispatchLock());

// Appends p to the list (under the list's own lock too). Caller holds the
// dispatch lock.
void listPlugin(aplug* p) BREL_REQUIRES(dispatchLock());

// Sends InitToolkit straight to p, then replays the whole tree to it.
// Caller holds the dispatch lock, so no change can slip in between.
void announcePlugin(aplug* p) BREL_REQUIRES(dispatchLock());

// What loaders and tests use to add a plug-in: connect, then announce when a
// queue came back. Returns p, or null when it has no queue yet (it stays
// listed and sendAction asks again). Takes the dispatch lock.
aplug* addPlugin(aplug* p);

// Stores q as p's queue under the list's lock.
void setPluginChan(aplug* p, ActionQueue* q);

// The list itself; walk it only under the dispatch lock.
const std::vector<aplug*>& pluginList() BREL_REQUIRES(dispatchLock());

}  // namespace detail
}  // namespace gui
