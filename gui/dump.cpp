// Tree dumps for developers: one node in full, one node's line, a subtree.
#include <string>
#include <vector>

#include "gui/dispatch_internal.hpp"
#include "gui/locks.hpp"
#include "gui/log/log.hpp"
#include "gui/node.hpp"
#include "gui/sync/fatal.hpp"

namespace gui {

// Logs one node in full, then sends a Dump record for it. The fields are copied in one go under
// the tree lock, so they belong to the same moment, and the logging and sending happen after its
// release.
void Dump(Node* n) {
    if (n == nullptr) {
        // A workbench may ask before a widget is chosen: say so, send nothing.
        log(debugError, "Dump() node == nil");
        return;
    }
    struct Fields {
        std::int64_t id, x, y, nextW, nextH;
        std::string name;
        Node* parent;
        bool hasChildList;
        std::vector<Node*> children;
        bool hasCustom;
        std::string custom;
    } f;
    {
        detail::TreeGuard tree(detail::treeLock());
        // Filled by position, so the order must match the declaration. The first five are plain
        // integers, and swapping two of them would still compile.
        f = {n->id(),
             n->X,
             n->Y,
             n->NextW,
             n->NextH,
             n->Name(),
             n->parent,
             n->hasChildList,
             n->children,
             static_cast<bool>(n->Custom),
             logfmt::join(n->Custom)};
    }
    Indent(true, "NODE DUMP START");
    Indent(true, "id           = ", f.id);
    Indent(true, "Name         = ", f.name);
    Indent(true, "(X,Y)        = ", f.x, f.y);
    Indent(true, "Next (W,H)   = ", f.nextW, f.nextH);
    if (f.parent != nullptr) {
        Indent(true, "parent.id    =", f.parent->id());
    } else {
        Indent(true, "parent       = nil");
    }
    // A list that exists but is empty is printed; a node that has no list gets no line.
    if (f.hasChildList) {
        Indent(true, "children     = ", f.children);
    }
    if (f.hasCustom) {
        Indent(true, "Custom       = ", f.custom);
    }
    Indent(true, "NODE DUMP END");
    // A bare record: kind and id are set, the other fields keep their defaults.
    Action a;
    a.ActionType = ActionType::Dump;
    a.WidgetId = f.id;
    sendAction(a);
}

void Node::Dump() { gui::Dump(this); }

// Logs one line for n and returns the same text with its padding. The indent comes from the shared
// depth counter that listChildren() raises: at depth 2 the padding appears twice.
std::string dumpWidget(Node* n, bool b) {
    if (n == nullptr) {
        log(debugError, "dumpWidget() node == nil");
        return "";
    }
    const std::string description = logfmt::join(n->id(), n->WidgetType(), n->Name());
    // Read once, so the logged line and the returned text agree even if another listing moves the
    // counter meanwhile.
    const std::int64_t depth = listChildrenDepth.load();
    logindent(b, depth, defaultPadding, description);
    std::string out;
    for (std::int64_t i = 0; i < depth; ++i) {
        out += defaultPadding;
    }
    return out + description;
}

std::string Node::dumpWidget(bool b) { return gui::dumpWidget(this, b); }

namespace {

// The parent the listing reached a node through, for the parent-link check.
// Library-wide so the debug windows can show it; a listing started directly
// on a node has none.
std::atomic<Node*> listChildrenParent{nullptr};

struct Links {
    Node* parent;
    bool hasChildList;
    std::vector<Node*> children;
};

// Returns copies, so the walk can log and recurse without holding the tree lock. Children added
// after the copy are not seen.
Links linksOf(Node* n) {
    detail::TreeGuard tree(detail::treeLock());
    return {n->parent, n->hasChildList, n->children};
}

// Lists n, then its children depth first, checking parent links on the way. `expected` is the node
// the walk came through; it is null for the starting node, whose own parent is therefore not
// compared.
void listChildren(Node* n, bool dump, Node* expected) {
    if (n == nullptr) {
        return;
    }
    dumpWidget(n, dump);
    const Links links = linksOf(n);
    if (links.children.empty()) {
        if (links.parent == nullptr) {
            return;
        }
        log(debugNode, "\t\t\tparent =", links.parent->id());
        if (expected != nullptr) {
            log(debugNode, "\t\t\tlistChildrenParent =", expected->id());
            // A leaf reached through node 7 whose parent link names node 9 logs both and ends in
            // Fatal.
            if (expected->id() != links.parent->id()) {
                log("parent =", links.parent->id(), links.parent->Name());
                log("listChildrenParent =", expected->id(), expected->Name());
                log(expected->id(), "!=", links.parent->id());
                // A broken tree is not an orderly end: fail loudly, status 2.
                throw Fatal("parent.child does not match child.parent");
            }
        }
        log(debugNode, "\t\t", n->id(), "has no children");
        return;
    }
    for (Node* child : links.children) {
        const Links c = linksOf(child);
        if (c.parent == nullptr) {
            log(debugGui, "\t\t\tno parent");
            throw Fatal("the library's logic is wrong: the binary tree is broken, a child has no parent");
        }
        log(debugNode, "\t\t\tparent =", c.parent->id());
        if (c.hasChildList) {
            log(debugNode, "\t\t\tHas children:", c.children);
        } else {
            log(debugNode, "\t\t", child->id(), "has no children");
        }
        // Set again for each child, because the recursion into the previous one may have left a
        // deeper node here.
        listChildrenParent = n;
        ++listChildrenDepth;
        listChildren(child, dump, n);
        --listChildrenDepth;
    }
}

}  // namespace

void ListChildren(Node* n, bool dump) {
    listChildrenParent = nullptr;
    listChildren(n, dump, nullptr);
}

void Node::ListChildren(bool dump) { gui::ListChildren(this, dump); }

}  // namespace gui
