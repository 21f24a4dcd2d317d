#include "gui/node.hpp"

#include <algorithm>

#include "gui/locks_internal.hpp"
#include "gui/log/log.hpp"
#include "gui/node_internal.hpp"

namespace gui {
namespace detail {

Node* addNodeLocked(guiConfig& c, std::string_view title) {
    Node& n = c.arena.emplace_back();
    n.Name = title;
    n.Text = title;
    n.id = c.counter++;
    return &n;
}

Node* newNodeLocked(guiConfig& c, Node* p, std::string_view title, WidgetType type) {
    Node* n = addNodeLocked(c, title);
    n->WidgetType = type;
    const bool grid = p->WidgetType == WidgetType::Grid;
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
    return n;
}

namespace {

// The depth-first walk FindId is defined by, for a node that is not in the
// arena (only a test makes such a node).
Node* walkFindLocked(Node* n, std::int64_t i) {
    // An explicit stack keeps a deep tree from exhausting the thread's stack;
    // the order is the same as the recursive walk: node, then children in order.
    std::vector<Node*> todo{n};
    while (!todo.empty()) {
        Node* cur = todo.back();
        todo.pop_back();
        if (cur->id == i) {
            return cur;
        }
        todo.insert(todo.end(), cur->children.rbegin(), cur->children.rend());
    }
    return nullptr;
}

}  // namespace

Node* arenaNode(guiConfig& c, std::int64_t i) {
    if (i < 0 || static_cast<std::uint64_t>(i) >= c.arena.size()) {
        return nullptr;
    }
    Node* n = &c.arena[static_cast<std::size_t>(i)];
    return n->id == i ? n : nullptr;
}

Node* findIdLocked(guiConfig& c, Node* n, std::int64_t i) {
    if (n->id == i) {
        return n;
    }
    if (arenaNode(c, n->id) != n) {
        return walkFindLocked(n, i);
    }
    // Ids are unique, so the walk could only find the node with that id; it
    // is below n exactly when every link from it up to n is still listed.
    Node* found = arenaNode(c, i);
    if (found == nullptr) {
        return nullptr;
    }
    for (Node* cur = found; cur != n; cur = cur->parent) {
        if (!cur->linked) {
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
    log(debugNode, "addNode = widget setid =", n->id);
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
        // the walk need not read each sibling. Ids decide when that node is
        // not in the arena (only a test makes such a node) or lines print.
        Node* const target = d == nullptr ? nullptr : detail::arenaNode(me, d->id);
        auto it = children.begin();
        if (target != nullptr && !listing) {
            it = std::find(children.begin(), children.end(), target);
        }
        for (; it != children.end(); ++it) {
            Node* child = *it;
            if (listing) {
                walked.push_back({child->id, child->Name});
            }
            if (d != nullptr && child->id == d->id) {
                children.erase(it);
                child->linked = false;
                if (WidgetType == gui::WidgetType::Grid) {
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
    log(debugError, "did not find node to delete", d->id, d->Name);
}

Node* FindId(Node* n, std::int64_t i) {
    if (n == nullptr) {
        return nullptr;
    }
    detail::TreeGuard tree(detail::treeLock());
    return detail::findIdLocked(me, n, i);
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

std::string Node::logString() const { return "node(" + logfmt::join(id, WidgetType, Name) + ")"; }

}  // namespace gui
