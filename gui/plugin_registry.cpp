// allPlugins: appended under the dispatch lock, read by senders under the
// dispatch lock and by listings under the list's own lock.
#include <exception>
#include <string>

#include "gui/locks.hpp"
#include "gui/log/log.hpp"
#include "gui/plugin.hpp"
#include "gui/redraw.hpp"

namespace gui {
namespace {

// On the load path this mutex is taken inside the dispatch lock. It is held just for a copy, a
// store or an append, and no plug-in code runs under it.
struct Registry {
    std::mutex mutex;  // guards list (appends) and every aplug's pluginChan
    std::vector<aplug*> list;
};
Registry& registry() {
    static auto* r = new Registry;  // never destroyed: plug-in threads outlive main
    return *r;
}

}  // namespace

std::string aplug::logString() const {
    return "aplug{name=" + name + " filename=" + filename +
           " queue=" + (pluginChan != nullptr ? logfmt::formatAddress(pluginChan) : "nil") + "}";
}

std::vector<aplug*> allPlugins() {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    // The copy is made before the guard releases the mutex. Its pointers stay good because an
    // aplug lives as long as the process.
    return r.list;
}

namespace detail {

// Hands out the live vector without locking: an append may move its storage, and the dispatch lock
// is what keeps listPlugin out during a walk.
const std::vector<aplug*>& pluginList() { return registry().list; }

void setPluginChan(aplug* p, ActionQueue* q) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    p->pluginChan = q;
}

namespace {

// What a plug-in threw, for the log line.
std::string thrown() {
    try {
        // Rethrows the exception being handled, so this may be called only from inside a catch
        // block; elsewhere it would end the program.
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "an exception of unknown type";
    }
}

}  // namespace

ActionQueue* askQueue(aplug* p) {
    if (p->faulted || p->PluginChannel == nullptr) {
        return nullptr;
    }
    try {
        return p->PluginChannel();
    } catch (...) {
        p->faulted = true;
        log(debugError, "PluginChannel() of plugin", p->name, p->filename, "threw:", thrown());
        return nullptr;
    }
}

bool giveEventQueue(aplug* p) {
    if (p->faulted || p->Callback == nullptr) {
        // A missing Callback is no failure: the plug-in just gets no event queue and can still be
        // connected. A faulted one yields false.
        return !p->faulted;
    }
    try {
        p->Callback(me.guiChan);
        return true;
    } catch (...) {
        p->faulted = true;
        log(debugError, "Callback() of plugin", p->name, p->filename, "threw:", thrown());
        return false;
    }
}

void listPlugin(aplug* p) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.list.push_back(p);
}

bool connectPlugin(aplug* p) {
    // Listed before it is asked, so p stays in the list even when no queue comes back.
    listPlugin(p);
    ActionQueue* q = askQueue(p);
    setPluginChan(p, q);
    if (q == nullptr) {
        return false;
    }
    if (!giveEventQueue(p)) {
        // Takes the queue back, so that a plug-in whose Callback threw does not look connected.
        setPluginChan(p, nullptr);
        return false;
    }
    return true;
}

void announcePlugin(aplug* p) {
    log(logInfo, "LoadToolkit() sending InitToolkit action to the plugin channel");
    Action init;
    init.ActionType = ActionType::InitToolkit;
    // Needs a connected p, as pluginChan is used without a null test. InitToolkit is queued before
    // redraw() replays the tree.
    p->pluginChan->send(init);
    redraw(me.rootNode, p);
}

aplug* addPlugin(aplug* p) {
    // One guard spans both steps; the helpers below expect the lock and do not take it themselves.
    DispatchGuard dispatch(dispatchLock());
    if (!connectPlugin(p)) {
        return nullptr;
    }
    announcePlugin(p);
    return p;
}

}  // namespace detail
}  // namespace gui
