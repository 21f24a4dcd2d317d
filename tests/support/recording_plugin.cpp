/*
 * Turns recorder objects into in-process plug-ins and checks the library's tree against what they
 * were sent. add() fills a slot, starts a reader thread and hands the library two plain functions
 * bound to that slot; records then flow through the recorder's queue into records_, where the wait
 * functions look for them. buildMirror() replays a copy of those records into a map of nodes, and
 * compareWithTree() walks the real tree beside it. Wait for the expected records before building
 * the mirror, since they arrive on another thread.
 */
#include "tests/support/recording_plugin.hpp"

#include <array>
#include <thread>
#include <utility>

#include "gui/locks.hpp"
#include "gui/log/format.hpp"
#include "gui/node_internal.hpp"

namespace gui::testing {
namespace {

constexpr std::size_t slots = 8;
std::array<RecordingPlugin*, slots> recorders{};
std::mutex slotsMutex;  // guards recorders
std::size_t used = 0;

// A plain function pointer carries no object, so the slot number is compiled in: channelOf<3>
// reaches recorders[3] and no other. The slot must be filled before the library calls it.
template <std::size_t I>
ActionQueue* channelOf() {
    return recorders[I]->channel();
}
template <std::size_t I>
void callbackOf(ActionQueue* q) {
    recorders[I]->callback(q);
}

template <std::size_t... I>
constexpr auto makeEntries(std::index_sequence<I...>) {
    return std::make_pair(std::array<PluginChannelFn, slots>{&channelOf<I>...},
                          std::array<CallbackFn, slots>{&callbackOf<I>...});
}
constexpr auto entries = makeEntries(std::make_index_sequence<slots>{});

}  // namespace

RecordingPlugin& RecordingPlugin::add(const std::string& name, bool withQueue) {
    auto* r = new RecordingPlugin;  // lives as long as the plug-in stays listed: forever
    r->offerQueue_ = withQueue;
    r->queue_ = new ActionQueue(0);  // hand-over: the library waits for the reader each time
    std::size_t slot = 0;
    {
        std::lock_guard lock(slotsMutex);
        slot = used++;
        // at() throws std::out_of_range for a ninth recorder (slot 8), before its thread or
        // plug-in entry exists.
        recorders.at(slot) = r;
    }
    // Must run before addPlugin(): the queue buffers nothing, so a send would wait for this
    // reader.
    std::thread([r] { r->readLoop(); }).detach();
    auto* p = new aplug;
    p->name = name;
    p->filename = "in-process:" + name;
    p->PluginChannel = entries.first.at(slot);
    p->Callback = entries.second.at(slot);
    r->plugin_ = p;
    // Comes last, because the library may call the two entry points from here on and they need the
    // slot and the queue in place.
    detail::addPlugin(p);
    return *r;
}

void RecordingPlugin::provideQueue() {
    std::lock_guard lock(mutex_);
    offerQueue_ = true;
}

ActionQueue* RecordingPlugin::channel() {
    std::lock_guard lock(mutex_);
    return offerQueue_ ? queue_ : nullptr;
}

void RecordingPlugin::callback(ActionQueue* events) {
    std::lock_guard lock(mutex_);
    events_ = events;
}

ActionQueue* RecordingPlugin::guiChan() const {
    std::lock_guard lock(mutex_);
    return events_;
}

// Waits in receive() without holding mutex_, so records() and the wait functions stay usable
// between records. The loop ends when receive() yields nothing.
void RecordingPlugin::readLoop() {
    while (auto a = queue_->receive()) {
        std::lock_guard lock(mutex_);
        records_.push_back(std::move(*a));
        arrived_.notify_all();
    }
}

std::vector<Action> RecordingPlugin::records() const {
    std::lock_guard lock(mutex_);
    return records_;
}

// The condition is tested before the first sleep, so records that came earlier count too.
bool RecordingPlugin::waitFor(std::size_t n, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, timeout, [&] { return records_.size() >= n; });
}

// Tests just the newest record: if two arrive before this thread wakes, the earlier one is
// skipped. pred runs with mutex_ held, so it must not call records() or a wait on the same
// recorder.
bool RecordingPlugin::waitForLast(const std::function<bool(const Action&)>& pred,
                                  std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, timeout, [&] { return !records_.empty() && pred(records_.back()); });
}

std::map<std::int64_t, MirrorNode> buildMirror(const std::vector<Action>& records) {
    std::map<std::int64_t, MirrorNode> mirror;
    for (const Action& a : records) {
        // A Set on the Flag node is left out as well, so that node keeps the fields of its last
        // other record.
        const bool snapshot = a.ActionType != ActionType::InitToolkit &&
                              a.ActionType != ActionType::CloseToolkit && a.ActionType != ActionType::Dump &&
                              !(a.ActionType == ActionType::Set && a.WidgetType == WidgetType::Flag);
        if (!snapshot) {
            continue;
        }
        auto it = mirror.find(a.WidgetId);
        if (it == mirror.end()) {
            if (a.ActionType != ActionType::Add) {
                continue;  // a change for a node never announced: the comparison will show it
            }
            it = mirror.emplace(a.WidgetId, MirrorNode{a, {}}).first;
            // The root names itself as parent (0 and 0) and must not become its own child.
            if (a.WidgetId != a.ParentId) {
                auto parent = mirror.find(a.ParentId);
                if (parent != mirror.end()) {
                    parent->second.children.push_back(a.WidgetId);
                }
            }
            continue;
        }
        // A record replaces the node's fields as a whole. A repeated Add also ends here, so the
        // parent does not list the child twice.
        it->second.fields = a;
    }
    return mirror;
}

std::string compareWithTree(const std::map<std::int64_t, MirrorNode>& mirror, Node* root) {
    // Held for the whole walk, so no change made under the lock falls between two nodes.
    detail::TreeGuard tree(detail::treeLock());
    std::vector<Node*> todo{root};
    std::size_t seen = 0;
    while (!todo.empty()) {
        Node* n = todo.back();
        todo.pop_back();
        ++seen;
        const auto it = mirror.find(n->id());
        if (it == mirror.end()) {
            return "node " + std::to_string(n->id()) + " missing from the mirror";
        }
        const Action& m = it->second.fields;
        const Action t = detail::newActionLocked(n, m.ActionType);
        const auto differs = [&](const char* field, const std::string& a, const std::string& b) {
            return "node " + std::to_string(n->id()) + " field " + field + ": mirror " + a + ", tree " + b;
        };
        if (m.WidgetType != t.WidgetType)
            return differs("WidgetType", logfmt::join(m.WidgetType), logfmt::join(t.WidgetType));
        if (m.ParentId != t.ParentId)
            return differs("ParentId", logfmt::join(m.ParentId), logfmt::join(t.ParentId));
        if (m.Name != t.Name)
            return differs("Name", m.Name, t.Name);
        if (m.Text != t.Text)
            return differs("Text", m.Text, t.Text);
        if (m.S != t.S)
            return differs("S", m.S, t.S);
        if (m.B != t.B)
            return differs("B", logfmt::join(m.B), logfmt::join(t.B));
        if (m.I != t.I)
            return differs("I", logfmt::join(m.I), logfmt::join(t.I));
        if (m.X != t.X || m.Y != t.Y)
            return differs("X,Y", logfmt::join(m.X, m.Y), logfmt::join(t.X, t.Y));
        if (m.AtW != t.AtW || m.AtH != t.AtH)
            return differs("cell", logfmt::join(m.AtW, m.AtH), logfmt::join(t.AtW, t.AtH));
        if (m.Password != t.Password)
            return differs("Password", logfmt::join(m.Password), logfmt::join(t.Password));
        std::vector<std::int64_t> ids;
        for (Node* c : n->children) {
            ids.push_back(c->id());
        }
        // Order counts: {4, 5} against {5, 4} is a difference.
        if (ids != it->second.children) {
            return differs("children", logfmt::join(it->second.children), logfmt::join(ids));
        }
        // Pushed in reverse because the stack is popped from the back: for children 4 and 5, node
        // 4 and its subtree come first.
        todo.insert(todo.end(), n->children.rbegin(), n->children.rend());
    }
    // Each visited node was found in the mirror, so a larger mirror holds nodes the walk did not
    // reach, for example 6 against 5.
    if (seen != mirror.size()) {
        return "the mirror has " + std::to_string(mirror.size()) + " nodes, the tree " + std::to_string(seen);
    }
    return "";
}

}  // namespace gui::testing
