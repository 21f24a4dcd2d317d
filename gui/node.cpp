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
    if (p->WidgetType == WidgetType::Grid) {
        gridIncrementLocked(p);
    }
    n->AtW = p->NextW;
    n->AtH = p->NextH;
    p->children.push_back(n);
    p->hasChildList = true;
    n->parent = p;
    return n;
}

void gridIncrementLocked(Node* g) {
    auto taken = [g] {
        return std::any_of(g->children.begin(), g->children.end(), [g](const Node* c) {
            return c->AtW == g->NextW && c->AtH == g->NextH;
        });
    };
    while (taken()) {
        ++g->NextW;
        if (g->NextW > g->W) {
            g->NextW = 1;
            ++g->NextH;
        }
    }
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
    struct Seen {
        std::int64_t id;
        std::string name;
    };
    std::vector<Seen> walked;
    bool found = false;
    {
        detail::TreeGuard tree(detail::treeLock());
        for (auto it = children.begin(); it != children.end(); ++it) {
            walked.push_back({(*it)->id, (*it)->Name});
            if (d != nullptr && (*it)->id == d->id) {
                children.erase(it);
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
    // An explicit stack keeps a deep tree from exhausting the thread's stack;
    // the order is the same as the recursive walk: node, then children in order.
    detail::TreeGuard tree(detail::treeLock());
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

Node* Node::FindId(std::int64_t i) { return gui::FindId(this, i); }

std::string Node::logString() const {
    return "node(" + logfmt::join(id, WidgetType, Name) + ")";
}

}  // namespace gui
