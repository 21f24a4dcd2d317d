#include "gui/node.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "gui/locks.hpp"
#include "gui/log/log.hpp"
#include "gui/node_internal.hpp"
#include "gui/sync/fatal.hpp"

namespace gui {

Node& NodeArena::emplace_back() {
    const std::size_t i = size_.load(std::memory_order_relaxed);
    if (i >= blockSize * maxBlocks) {
        throw Fatal("the widget tree is full");
    }
    // Never freed, like every node. The node block is stored before any
    // state that makes one of its nodes visible.
    if (i % blockSize == 0) {
        blocks_[i >> blockBits].store(new Block, std::memory_order_release);
    }
    if (i % stateBlockSize == 0) {
        states_[i >> stateBits].store(new std::atomic<std::uint8_t>[stateBlockSize](),
                                      std::memory_order_release);
    }
    size_.store(i + 1, std::memory_order_release);
    return blocks_[i >> blockBits].load(std::memory_order_relaxed)->nodes[i & (blockSize - 1)];
}

void NodeArena::publish(std::size_t i, std::uint8_t bits) {
    states_[i >> stateBits].load(std::memory_order_relaxed)[i & (stateBlockSize - 1)].store(
        bits, std::memory_order_release);
}

void NodeArena::clear(std::size_t i, std::uint8_t bits) {
    states_[i >> stateBits].load(std::memory_order_relaxed)[i & (stateBlockSize - 1)].fetch_and(
        static_cast<std::uint8_t>(~bits), std::memory_order_release);
}

namespace detail {

namespace {

// Publishes node n, made last in the arena, for the lookups that run without
// the tree lock. Its id is its index unless the counter was set apart from
// the arena, and then it is not found by index (as before: arenaNode).
void publishLocked(guiConfig& c, Node* n, std::uint8_t bits) BREL_TREE_LOCKED {
    const std::size_t index = c.arena.size() - 1;
    const bool atIndex = n->id() >= 0 && static_cast<std::uint64_t>(n->id()) == index;
    c.arena.publish(index,
                    atIndex ? static_cast<std::uint8_t>(bits | NodeArena::published) : std::uint8_t{0});
}

}  // namespace

Node* addNodeLocked(guiConfig& c, std::string_view title) {
    Node& n = c.arena.emplace_back();
    NodeIdentity::set(n, c.counter++, title);
    n.Text = title;
    // The first node is the root, which is reachable from itself; every other
    // detached node reaches nothing until newNodeLocked links it.
    publishLocked(c, &n, c.arena.size() == 1 ? NodeArena::reachable : 0);
    return &n;
}

Node* newNodeLocked(guiConfig& c, Node* p, std::string_view title, WidgetType type) {
    Node* n = addNodeLocked(c, title);
    NodeIdentity::setType(*n, type);
    const bool grid = p->WidgetType() == WidgetType::Grid;
    if (grid) {
        gridIncrementLocked(p);
    }
    n->AtW = p->NextW;
    n->AtH = p->NextH;
    if (grid) {
        gridTakeLocked(p, n);
    }
    p->children.push_back(n);
    p->hasChildList = true;
    n->parent = p;
    n->linked = true;
    std::uint8_t bits = NodeArena::listed;
    std::uint8_t parentState = 0;
    if (c.arena.find(static_cast<std::size_t>(p->id()), parentState) == p &&
        (parentState & NodeArena::reachable) != 0) {
        bits |= NodeArena::reachable;
    }
    // Published again with its links: the stores above happen before a
    // lookup that sees these bits.
    publishLocked(c, n, bits);
    return n;
}

namespace {

// After Delete unlinked d: d and everything below it are no longer reachable
// from the root. A node never becomes reachable again (nothing relinks), so
// the walk stops at nodes already cleared and each node is visited once over
// the whole run.
void unreachLocked(guiConfig& c, Node* d) BREL_TREE_LOCKED {
    std::vector<Node*> todo{d};
    while (!todo.empty()) {
        Node* cur = todo.back();
        todo.pop_back();
        std::uint8_t state = 0;
        if (c.arena.find(static_cast<std::size_t>(cur->id()), state) != cur ||
            (state & NodeArena::reachable) == 0) {
            continue;
        }
        c.arena.clear(static_cast<std::size_t>(cur->id()), NodeArena::reachable);
        todo.insert(todo.end(), cur->children.begin(), cur->children.end());
    }
}

}  // namespace

namespace {

// A listed node's parent link, read without the tree lock: it was written
// before the node was published as listed (release), and the caller saw that
// state (acquire); Delete clears the state, never the link.
Node* publishedParent(const Node* n) BREL_NO_THREAD_SAFETY_ANALYSIS { return n->parent; }

}  // namespace

Node* arenaNode(guiConfig& c, std::int64_t i) {
    if (i < 0) {
        return nullptr;
    }
    std::uint8_t state = 0;
    return c.arena.find(static_cast<std::size_t>(i), state);
}

Node* findInArena(guiConfig& c, Node* n, std::int64_t i) {
    if (i < 0) {
        return nullptr;
    }
    // Ids are unique, so the walk could only find the node with that id; it
    // is below n exactly when every link from it up to n is still listed.
    if (n == c.rootNode) {
        // The event loop's case: one byte beside the node's slot says it.
        // (Reachable is only ever set on a published node.)
        return c.arena.findReachable(static_cast<std::size_t>(i));
    }
    std::uint8_t state = 0;
    Node* found = c.arena.find(static_cast<std::size_t>(i), state);
    if (found == nullptr) {
        return nullptr;
    }
    for (Node* cur = found; cur != n;) {
        if ((state & NodeArena::listed) == 0) {
            return nullptr;
        }
        cur = publishedParent(cur);
        if (cur == nullptr || c.arena.find(static_cast<std::size_t>(cur->id()), state) != cur) {
            return nullptr;
        }
    }
    return found;
}

Node* newNode(Node* p, std::string_view title, WidgetType type) {
    Node* n = nullptr;
    {
        TreeGuard tree(treeLock());
        n = newNodeLocked(me, p, title, type);
    }
    log(debugNode, "addNode = widget setid =", n->id());
    return n;
}

}  // namespace detail

Node* Node::Parent() {
    detail::TreeGuard tree(detail::treeLock());
    return parent;
}

void Node::Delete(Node* d) {
    detail::DispatchGuard dispatch(detail::dispatchLock());
    // The lines naming every child passed are built only when they print.
    const bool listing = debugNode.load();
    struct Seen {
        std::int64_t id;
        std::string name;
    };
    std::vector<Seen> walked;
    bool found = false;
    {
        detail::TreeGuard tree(detail::treeLock());
        // Ids are unique and every child was made in the arena, so the child
        // with d's id is the arena's node of that id: compared as a handle,
        // the walk need not read each sibling. Ids decide when lines print.
        Node* const target = d == nullptr ? nullptr : detail::arenaNode(me, d->id());
        auto it = children.begin();
        if (target != nullptr && !listing) {
            it = std::find(children.begin(), children.end(), target);
        }
        for (; it != children.end(); ++it) {
            Node* child = *it;
            if (listing) {
                walked.push_back({child->id(), child->Name()});
            }
            if (d != nullptr && child->id() == d->id()) {
                children.erase(it);
                child->linked = false;
                if (detail::arenaNode(me, child->id()) == child) {
                    me.arena.clear(static_cast<std::size_t>(child->id()), NodeArena::listed);
                    detail::unreachLocked(me, child);
                }
                if (WidgetType() == gui::WidgetType::Grid) {
                    detail::gridReleaseLocked(this, child);
                }
                found = true;
                break;
            }
        }
    }
    for (std::size_t i = 0; i < walked.size(); ++i) {
        log(debugNode, "\t", static_cast<std::int64_t>(i), walked[i].id, walked[i].name);
    }
    if (found) {
        log(debugNode, "\t\t Deleting this");
        return;
    }
    if (d == nullptr) {
        log(debugError, "did not find node to delete", "nil");
        return;
    }
    log(debugError, "did not find node to delete", d->id(), d->Name());
}

Node* FindId(Node* n, std::int64_t i) {
    if (n == nullptr) {
        return nullptr;
    }
    // Every node is made in the arena, so it is found without the tree lock
    // and the event loop never waits behind a change. Its id and parent link
    // never change once published.
    if (n->id() == i) {
        return n;
    }
    return detail::findInArena(me, n, i);
}

Node* Node::FindId(std::int64_t i) { return gui::FindId(this, i); }

std::vector<Node*> Node::Children() {
    detail::TreeGuard tree(detail::treeLock());
    return children;
}

std::vector<Node::Entry> Node::Subtree() {
    std::vector<Entry> out;
    detail::TreeGuard tree(detail::treeLock());
    std::vector<Entry> todo{{this, 0}};
    while (!todo.empty()) {
        const Entry cur = todo.back();
        todo.pop_back();
        out.push_back(cur);
        for (auto it = cur.node->children.rbegin(); it != cur.node->children.rend(); ++it) {
            todo.push_back({*it, cur.depth + 1});
        }
    }
    return out;
}

Node::Cell Node::Next() {
    detail::TreeGuard tree(detail::treeLock());
    return {NextW, NextH};
}

std::string Node::logString() const { return "node(" + logfmt::join(id(), WidgetType(), Name()) + ")"; }

}  // namespace gui
