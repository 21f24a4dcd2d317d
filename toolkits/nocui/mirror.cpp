/*
 * Keeps a copy of the widget tree, built from the records the program sends. Records enter through
 * apply(), which adds, updates or removes nodes; the queries read the result by id, by name or in
 * tree order. Three structures have to agree: nodes_ owns the nodes by id, byName_ indexes them by
 * name, and children_ holds an ordered id list per parent. A detached child leaves a stale entry
 * in its list, so every reader of a list filters it through live().
 */
#include "mirror.hpp"

#include <algorithm>

namespace nocui {

using gui::ActionType;
using gui::WidgetType;

bool hasChoices(WidgetType kind) { return kind == WidgetType::Dropdown || kind == WidgetType::Combobox; }

void Mirror::apply(const gui::Action& rec) {
    // Flag records (Set on the Flag kind) name a debug switch, not a widget;
    // the tree's own "flag" node arrives as an Add and is mirrored like any other.
    if (rec.WidgetType == WidgetType::Flag && rec.ActionType != ActionType::Add) {
        return;
    }
    switch (rec.ActionType) {
        case ActionType::InitToolkit:
            // A replay of the whole tree follows.
            byName_.clear();
            // The name index was handed the addresses of these nodes, so it is emptied before they
            // go.
            nodes_.clear();
            children_.clear();
            closed_ = false;
            return;
        // Only the flag changes; the nodes stay readable until an InitToolkit clears them.
        case ActionType::CloseToolkit:
            closed_ = true;
            return;
        case ActionType::Add:
            add(rec);
            return;
        case ActionType::Delete:
            remove(rec.WidgetId);
            return;
        // Queries and events travel the other way; they change nothing here.
        case ActionType::Dump:
        case ActionType::Get:
        case ActionType::GetText:
        case ActionType::User:
        case ActionType::UserQuit:
        case ActionType::EnableDebug:
            return;
        default:
            break;
    }

    const auto it = nodes_.find(rec.WidgetId);
    if (it == nodes_.end()) {
        return;
    }
    Node& node = it->second;
    // The record's fields are copied whatever the action is, so a Show also brings the current
    // text and values. Actions without a case below need nothing more than this.
    update(node, rec);
    switch (rec.ActionType) {
        case ActionType::Show:
            node.shown = true;
            break;
        case ActionType::Hide:
            node.shown = false;
            break;
        case ActionType::Enable:
            node.enabled = true;
            break;
        case ActionType::Disable:
            node.enabled = false;
            break;
        case ActionType::AddText:
            if (hasChoices(node.kind)) {
                // Text wins over S: with an empty Text and S "red", "red" is added. Repeated
                // choices are kept here, unlike in add().
                node.choices.push_back(rec.Text.empty() ? rec.S : rec.Text);
            }
            break;
        default:
            break;
    }
}

// A new node gets its id, parent and name before it is indexed and attached, so update() finds
// both unchanged and does not redo the work. An Add for a known id refreshes the node and keeps
// its choices and its shown and enabled state.
void Mirror::add(const gui::Action& rec) {
    auto [it, created] = nodes_.try_emplace(rec.WidgetId);
    Node& node = it->second;
    if (created) {
        node.id = rec.WidgetId;
        node.parent = rec.ParentId;
        node.name = rec.Name;
        index(node);
        attach(node);
    }
    update(node, rec);
    // A replayed drop-down only carries its last choice, in S.
    if (hasChoices(node.kind) && !node.S.empty() &&
        std::find(node.choices.begin(), node.choices.end(), node.S) == node.choices.end()) {
        node.choices.push_back(node.S);
    }
}

void Mirror::update(Node& node, const gui::Action& rec) {
    node.kind = rec.WidgetType;
    if (node.name != rec.Name) {
        // The index entry has to go while the node still carries the old name.
        unindex(node);
        node.name = rec.Name;
        index(node);
    }
    node.text = rec.Text;
    node.S = rec.S;
    node.B = rec.B;
    node.I = rec.I;
    node.X = rec.X;
    node.Y = rec.Y;
    node.AtW = rec.AtW;
    node.AtH = rec.AtH;
    node.password = rec.Password;
    if (rec.ParentId != node.parent) {
        setParent(node, rec.ParentId);
    }
}

void Mirror::index(Node& node) { byName_.insert(&node); }

void Mirror::unindex(Node& node) { byName_.erase(&node); }

void Mirror::setParent(Node& node, std::int64_t parent) {
    // Must run before the parent changes, because detach() finds the list through node.parent.
    detach(node);
    node.parent = parent;
    attach(node);
}

void Mirror::attach(Node& node) {
    if (node.parent == node.id) {
        return;  // the root
    }
    // Refuse a link that would make the node its own ancestor. Attached links
    // never form a cycle, so the walk ends at a top-level or absent node.
    for (std::int64_t cur = node.parent;;) {
        // Example: 5 hangs under 3, and 3 is now to go under 5. The walk goes from 5 to its parent
        // 3, meets the node itself and leaves 3 unattached, so it counts as top-level.
        if (cur == node.id) {
            return;
        }
        const auto it = nodes_.find(cur);
        if (it == nodes_.end() || !it->second.attached) {
            break;
        }
        cur = it->second.parent;
    }
    // The parent need not exist yet: lists are kept by id, so children that arrive early are in
    // place once it is added.
    auto& list = children_[node.parent];
    node.slot = static_cast<std::uint32_t>(list.ids.size());
    list.ids.push_back(node.id);
    node.attached = true;
}

namespace {
// An entry of parent's child list still stands for its node: the node is
// attached there, at that place (a node moved away and back has a new place).
template <class Nodes>
bool live(const Nodes& nodes, std::int64_t parent, std::size_t at, std::int64_t id) {
    const auto it = nodes.find(id);
    return it != nodes.end() && it->second.attached && it->second.parent == parent && it->second.slot == at;
}
}  // namespace

// Leaves the node's entry in the parent's list as a hole instead of shifting the rest; clearing
// attached is what makes live() reject it. node.parent keeps its value.
void Mirror::detach(Node& node) {
    if (!node.attached) {
        return;
    }
    node.attached = false;
    const auto it = children_.find(node.parent);
    if (it == children_.end()) {
        return;
    }
    Children& list = it->second;
    ++list.holes;
    if (list.holes == list.ids.size()) {
        children_.erase(it);
        return;
    }
    // With four entries, two holes are tolerated; the third leaves one live entry, which is moved
    // to place 0.
    if (list.holes * 2 <= list.ids.size()) {
        return;
    }
    // Holes are the majority: close them, renumbering the places of the rest.
    // Each entry is moved once per halving, so a detach costs O(1) on average.
    std::vector<std::int64_t> kept;
    kept.reserve(list.ids.size() - list.holes);
    for (std::size_t i = 0; i < list.ids.size(); ++i) {
        const std::int64_t id = list.ids[i];
        if (id != node.id && live(nodes_, node.parent, i, id)) {
            // The new place is never beyond i, so a later stale entry of the same id cannot match
            // it and be kept twice.
            nodes_.find(id)->second.slot = static_cast<std::uint32_t>(kept.size());
            kept.push_back(id);
        }
    }
    list.ids = std::move(kept);
    list.holes = 0;
}

// Removes the node with everything attached below it, using an explicit stack so that deep trees
// do not recurse. Only the top node is detached; the lists below it are dropped whole. Children
// waiting under an id that has no node are removed too.
void Mirror::remove(std::int64_t id) {
    if (const auto it = nodes_.find(id); it != nodes_.end()) {
        detach(it->second);
    }
    std::vector<std::int64_t> pending{id};
    while (!pending.empty()) {
        const std::int64_t cur = pending.back();
        pending.pop_back();
        if (const auto kids = children_.find(cur); kids != children_.end()) {
            const auto& ids = kids->second.ids;
            for (std::size_t i = 0; i < ids.size(); ++i) {
                if (live(nodes_, cur, i, ids[i])) {
                    pending.push_back(ids[i]);
                }
            }
            // Only after the loop, since ids refers into this entry.
            children_.erase(kids);
        }
        if (const auto it = nodes_.find(cur); it != nodes_.end()) {
            // The index needs the node alive, so this comes before the erase.
            unindex(it->second);
            nodes_.erase(it);
        }
    }
}

const Node* Mirror::find(std::int64_t id) const {
    const auto it = nodes_.find(id);
    return it == nodes_.end() ? nullptr : &it->second;
}

bool Mirror::isPassword(std::int64_t id) const {
    const Node* node = find(id);
    return node != nullptr && node->password;
}

// The type held by value picks the field; the node's kind is not checked and its text stays as it
// was. Returns false for an unknown id.
bool Mirror::setUserValue(std::int64_t id, const UserValue& value) {
    const auto it = nodes_.find(id);
    if (it == nodes_.end()) {
        return false;
    }
    Node& node = it->second;
    if (const auto* b = std::get_if<bool>(&value)) {
        node.B = *b;
    } else if (const auto* i = std::get_if<std::int64_t>(&value)) {
        node.I = *i;
    } else {
        node.S = std::get<std::string>(value);
    }
    return true;
}

std::vector<std::int64_t> Mirror::idsNamed(std::string_view name) const {
    std::vector<std::int64_t> ids = byName_.find(name);
    // Sorted so the answer does not depend on the order inside the index.
    std::sort(ids.begin(), ids.end());
    return ids;
}

// True for the root, for a node whose link was refused, and for one whose parent is absent.
bool Mirror::topLevel(const Node& node) const {
    return !node.attached || nodes_.find(node.parent) == nodes_.end();
}

// Copies every node once, parents before their children, top-level nodes by ascending id and
// siblings in list order.
std::vector<Node> Mirror::treeOrder() const {
    std::vector<std::int64_t> tops;
    for (const auto& [id, node] : nodes_) {
        if (topLevel(node)) {
            tops.push_back(id);
        }
    }
    std::sort(tops.begin(), tops.end());
    std::vector<Node> out;
    out.reserve(nodes_.size());
    std::vector<std::int64_t> pending;
    for (const std::int64_t top : tops) {
        pending.push_back(top);
        while (!pending.empty()) {
            const Node& cur = nodes_.at(pending.back());
            pending.pop_back();
            out.push_back(cur);
            const auto kids = children_.find(cur.id);
            if (kids == children_.end()) {
                continue;
            }
            const auto& ids = kids->second.ids;
            // Pushed backwards because the stack pops the last one first: for children 7 and 9, 9
            // goes in before 7, so 7 and its whole subtree come out ahead of 9.
            for (std::size_t i = ids.size(); i-- > 0;) {
                if (live(nodes_, cur.id, i, ids[i])) {
                    pending.push_back(ids[i]);
                }
            }
        }
    }
    return out;
}

}  // namespace nocui
