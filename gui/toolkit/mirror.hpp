// The plug-in's copy of the widget tree, built from the library's records
// alone: what every record kind means for a node, in one place. A toolkit
// holds one Mirror and hangs its own view state off it, two ways:
// - View: a struct of its own fields every node carries (MirrorNode derives
//   from it, so they read as the node's own: w.cursor, e.widget);
// - Hooks: an object told of each node created, attached, detached, changed
//   and deleted, called directly (no virtual call), to keep its screen in step.
// Not synchronised: the toolkit's thread that applies records owns it and
// guards it as it shares it.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <variant>
#include <vector>

#include "gui/toolkit/mirror_names.hpp"
#include "gui/toolkit/widget.hpp"

namespace gui {

struct NoView {};

template <class View = NoView>
struct MirrorNode : View {
    std::int64_t id = 0;
    std::int64_t parent = 0;
    gui::WidgetType kind = gui::WidgetType::Unknown;
    std::uint32_t slot = 0;  // the mirror's: where the node is in its parent's child list
    std::uint32_t kids = 0;  // the mirror's: its own child list, counted from 1; 0 while it has none
    std::string name;
    std::string text;
    std::string S;
    std::int64_t I = 0;
    std::int64_t X = 0;
    std::int64_t Y = 0;
    std::int64_t AtW = 0;
    std::int64_t AtH = 0;
    bool B = false;
    bool password = false;
    bool enabled = true;
    bool shown = true;
    bool margin = false;
    bool pad = false;
    bool expand = false;  // set by the Pad that carries Expand
    // The mirror's: true while the node is in its parent's child list, even
    // while that parent has not arrived; false for the root and for a node
    // whose parent link would close a cycle (it is then shown top-level).
    bool attached = false;
    std::vector<std::string> choices;  // Dropdown and Combobox only
    // The mirror's: the other nodes of the same name (see MirrorNames).
    MirrorNode* sameNamePrev = nullptr;
    MirrorNode* sameNameNext = nullptr;
};

// A user event about node n: who it is, as every toolkit reports it; the
// toolkit puts the value in.
template <class View>
Action eventAbout(const MirrorNode<View>& n, ActionType kind) {
    Action ev;
    ev.ActionType = kind;
    ev.WidgetType = n.kind;
    ev.WidgetId = n.id;
    ev.ParentId = n.parent;
    ev.Name = n.name;
    ev.Password = n.password;
    return ev;
}

inline bool hasChoices(WidgetType kind) {
    return kind == WidgetType::Dropdown || kind == WidgetType::Combobox;
}

// Records on the Flag kind (other than the tree's own "flag" node's Add) name
// a debug switch, not a widget.
inline bool isFlagRecord(const Action& rec) {
    return rec.WidgetType == WidgetType::Flag && rec.ActionType != ActionType::Add;
}

// The value a user event carries: B, I or S.
using UserValue = std::variant<bool, std::int64_t, std::string>;

// What a mirror tells its toolkit; each call is made after the mirror's own
// fields are current. A toolkit's hooks provide the same members, hiding the
// ones they need.
struct NoHooks {
    // What a mirror keeps only for the toolkits that ask, as each costs a
    // hash look-up per record: nodes by name (for idsNamed), and attached()
    // for children that waited when their parent arrives.
    static constexpr bool namesNodes = false;
    static constexpr bool placesWaitingChildren = false;
    // A new node, its values taken, before it is attached.
    template <class N>
    void created(N& /*node*/, const Action& /*rec*/) {}
    // child is now in parent's child list (last); also when a parent arrives
    // after the children that named it.
    template <class N>
    void attached(N& /*child*/, N& /*parent*/) {}
    // child left the list of parent (which may be absent).
    template <class N>
    void detached(N& /*child*/, std::int64_t /*parent*/) {}
    // rec is about to be applied to an existing node, and was then applied.
    template <class N>
    void changing(N& /*node*/, const Action& /*rec*/) {}
    template <class N>
    void changed(N& /*node*/, const Action& /*rec*/) {}
    // node goes (a Delete of it or of an ancestor), parents before children.
    template <class N>
    void deleting(N& /*node*/) {}
    // node's parent link was refused; line says why, for the toolkit's log.
    template <class N>
    void refused(N& /*node*/, const std::string& /*line*/) {}
};

// Applying a record costs constant time on average (hash look-ups; the cycle
// check walks the ancestors of a node that has children), so a mirror keeps
// up with a library of a million widgets.
template <class View = NoView, class Hooks = NoHooks>
class Mirror {
public:
    using Node = MirrorNode<View>;

    // A child list: ids in attach order, holes where nodes left.
    class Children {
    public:
        class Iterator {
        public:
            using iterator_category = std::forward_iterator_tag;
            using value_type = std::int64_t;
            using difference_type = std::ptrdiff_t;
            using pointer = const std::int64_t*;
            using reference = std::int64_t;
            Iterator() = default;
            Iterator(const std::int64_t* at, const std::int64_t* end) : at_(at), end_(end) { skip(); }
            std::int64_t operator*() const { return *at_; }
            Iterator& operator++() {
                ++at_;
                skip();
                return *this;
            }
            Iterator operator++(int) {
                Iterator was = *this;
                ++*this;
                return was;
            }
            bool operator==(const Iterator& o) const { return at_ == o.at_; }

        private:
            void skip() {
                while (at_ != end_ && *at_ == hole) {
                    ++at_;
                }
            }
            const std::int64_t* at_ = nullptr;
            const std::int64_t* end_ = nullptr;
        };

        Children() = default;
        explicit Children(const std::vector<std::int64_t>* ids) : ids_(ids) {}
        Iterator begin() const {
            return ids_ == nullptr ? Iterator{} : Iterator{data(), data() + ids_->size()};
        }
        Iterator end() const {
            return ids_ == nullptr ? Iterator{} : Iterator{data() + ids_->size(), data() + ids_->size()};
        }
        bool empty() const { return begin() == end(); }
        std::size_t size() const { return static_cast<std::size_t>(std::distance(begin(), end())); }

    private:
        const std::int64_t* data() const { return ids_->data(); }
        const std::vector<std::int64_t>* ids_ = nullptr;
    };

    // Hooks without state of their own can be shared by every mirror.
    Mirror() requires std::is_empty_v<Hooks> && std::is_default_constructible_v<Hooks>
        : hooks_(&sharedHooks) {}
    explicit Mirror(Hooks& hooks) : hooks_(&hooks) {}
    Mirror(const Mirror&) = delete;  // the name index points into this one's nodes
    Mirror& operator=(const Mirror&) = delete;

    // Applies one record; returns the node it added or changed, if any.
    // Records that travel the other way (queries, user events) and flag
    // records change nothing; so does a change or Delete naming an unknown id.
    Node* apply(const Action& rec) {
        if (isFlagRecord(rec)) {
            return nullptr;
        }
        switch (rec.ActionType) {
            case ActionType::InitToolkit:
                clear();  // a replay of the whole tree follows
                return nullptr;
            case ActionType::CloseToolkit:
                closed_ = true;
                return nullptr;
            case ActionType::Add:
                return add(rec);
            case ActionType::Delete:
                remove(rec.WidgetId);
                return nullptr;
            case ActionType::Dump:
            case ActionType::Get:
            case ActionType::GetText:
            case ActionType::User:
            case ActionType::UserQuit:
            case ActionType::EnableDebug:
                return nullptr;
            default:
                break;
        }
        const auto it = nodes_.find(rec.WidgetId);
        if (it == nodes_.end()) {
            return nullptr;
        }
        Node& node = it->second;
        hooks_->changing(node, rec);
        // The state records carry no value of their own; every other change
        // is a snapshot of the node as well.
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
            case ActionType::Margin:
                node.margin = true;
                break;
            case ActionType::Unmargin:
                node.margin = false;
                break;
            case ActionType::Pad:
                (rec.Expand ? node.expand : node.pad) = true;
                break;
            case ActionType::Unpad:
                node.pad = false;
                node.expand = false;
                break;
            case ActionType::AddText:
                take(node, rec);
                if (hasChoices(node.kind)) {
                    node.choices.push_back(rec.Text.empty() ? rec.S : rec.Text);
                }
                break;
            default:
                take(node, rec);
                break;
        }
        hooks_->changed(node, rec);
        return &node;
    }

    bool closed() const { return closed_; }
    std::size_t size() const { return nodes_.size(); }

    Node* find(std::int64_t id) {
        const auto it = nodes_.find(id);
        return it == nodes_.end() ? nullptr : &it->second;
    }
    const Node* find(std::int64_t id) const {
        const auto it = nodes_.find(id);
        return it == nodes_.end() ? nullptr : &it->second;
    }

    // Every node by id, in no particular order.
    const std::unordered_map<std::int64_t, Node>& nodes() const { return nodes_; }

    // The nodes attached under id, in attach order; also those waiting for
    // an id that has not arrived.
    Children children(std::int64_t id) const {
        if (const Node* node = find(id)) {
            return children(*node);
        }
        const auto it = children_.find(id);
        return it == children_.end() ? Children{} : Children{&it->second.ids};
    }
    Children children(const Node& node) const {
        return node.kids == 0 ? Children{} : Children{&lists_[node.kids - 1].ids};
    }

    // Stores the value of a user event on an existing node; false if absent.
    bool setUserValue(std::int64_t id, const UserValue& value) {
        Node* node = find(id);
        if (node == nullptr) {
            return false;
        }
        if (const auto* b = std::get_if<bool>(&value)) {
            node->B = *b;
        } else if (const auto* i = std::get_if<std::int64_t>(&value)) {
            node->I = *i;
        } else {
            node->S = std::get<std::string>(value);
        }
        return true;
    }

    std::vector<std::int64_t> idsNamed(std::string_view name) const  // in id order
        requires(Hooks::namesNodes) {
        std::vector<std::int64_t> ids = byName_.find(name);
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    // Shown as a tree of its own: the root, a refused node, a node whose
    // parent has not arrived.
    bool topLevel(const Node& node) const {
        return !node.attached || nodes_.find(node.parent) == nodes_.end();
    }

    // Pre-order from the top-level nodes (in id order), children in the
    // order they were attached.
    std::vector<const Node*> treeOrder() const {
        std::vector<std::int64_t> tops;
        for (const auto& [id, node] : nodes_) {
            if (topLevel(node)) {
                tops.push_back(id);
            }
        }
        std::sort(tops.begin(), tops.end());
        std::vector<const Node*> out;
        out.reserve(nodes_.size());
        std::vector<std::int64_t> pending;
        for (const std::int64_t top : tops) {
            pending.push_back(top);
            while (!pending.empty()) {
                const Node& cur = nodes_.at(pending.back());
                pending.pop_back();
                out.push_back(&cur);
                if (cur.kids == 0) {
                    continue;
                }
                const auto& ids = lists_[cur.kids - 1].ids;
                for (std::size_t i = ids.size(); i-- > 0;) {
                    if (ids[i] != hole) {
                        pending.push_back(ids[i]);
                    }
                }
            }
        }
        return out;
    }

private:
    // An id no node has: marks where a detached node was in a child list.
    static constexpr std::int64_t hole = INT64_MIN;

    // A child list: ids in attach order. Detaching leaves a hole (so no
    // sibling moves); the list is compacted once holes are the majority.
    struct ChildList {
        std::vector<std::int64_t> ids;
        std::size_t holes = 0;
    };

    void clear() {
        byName_.clear();
        nodes_.clear();
        children_.clear();
        lists_.clear();
        freeLists_.clear();
        closed_ = false;
    }

    Node* add(const Action& rec) {
        if (rec.WidgetId == hole) {
            return nullptr;
        }
        auto [it, created] = nodes_.try_emplace(rec.WidgetId);
        Node& node = it->second;
        if (!created) {
            // Re-announced: a drop-down's new choice, or a replay repeating it.
            hooks_->changing(node, rec);
            take(node, rec);
            lastChoice(node);
            hooks_->changed(node, rec);
            return &node;
        }
        // What kind of widget a node is stays as it was made: a toolkit's
        // view of it was made for that kind.
        node.id = rec.WidgetId;
        node.kind = rec.WidgetType;
        node.parent = rec.ParentId;
        node.name = rec.Name;
        if constexpr (Hooks::namesNodes) {
            byName_.insert(&node);
        }
        take(node, rec, false);
        lastChoice(node);
        hooks_->created(node, rec);
        // Children that came before this node hang under it now.
        if (!children_.empty()) {
            if (const auto kids = children_.find(node.id); kids != children_.end()) {
                node.kids = newList();
                lists_[node.kids - 1] = std::move(kids->second);
                children_.erase(kids);
            }
        }
        attach(node);
        if constexpr (Hooks::placesWaitingChildren) {
            for (const std::int64_t kid : children(node)) {
                hooks_->attached(nodes_.find(kid)->second, node);
            }
        }
        return &node;
    }

    // A replayed drop-down carries only its last choice, in S.
    static void lastChoice(Node& node) {
        if (hasChoices(node.kind) && !node.S.empty() &&
            std::find(node.choices.begin(), node.choices.end(), node.S) == node.choices.end()) {
            node.choices.push_back(node.S);
        }
    }

    // The node's values as the record carries them (a new node has its
    // name already).
    void take(Node& node, const Action& rec, bool renames = true) {
        if (renames && node.name != rec.Name) {
            if constexpr (Hooks::namesNodes) {
                byName_.erase(&node);
            }
            node.name = rec.Name;
            if constexpr (Hooks::namesNodes) {
                byName_.insert(&node);
            }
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
        // Only these two place a node; a value change keeps it where it is,
        // whatever parent its record names.
        const bool places = rec.ActionType == ActionType::Add || rec.ActionType == ActionType::Move;
        if (places && rec.ParentId != node.parent) {
            detach(node);
            node.parent = rec.ParentId;
            attach(node);
        }
    }

    void attach(Node& node) {
        if (node.parent == node.id) {
            return;  // the root
        }
        // Refuse a link that would make the node its own ancestor. A node
        // without children (every new leaf) is no one's ancestor, so only its
        // parent is looked up; the ancestors are walked for the others.
        Node* parent = node.kids == 0 ? find(node.parent) : parentUnlessCycle(node);
        if (parent == &node) {
            hooks_->refused(node, "widget " + std::to_string(node.id) + " " + node.name + " under " +
                                      std::to_string(node.parent) +
                                      " would be its own ancestor: shown top-level");
            return;
        }
        if (parent != nullptr && parent->kids == 0) {
            parent->kids = newList();
        }
        ChildList& list = parent != nullptr ? lists_[parent->kids - 1] : children_[node.parent];
        node.slot = static_cast<std::uint32_t>(list.ids.size());
        list.ids.push_back(node.id);
        node.attached = true;
        if (parent != nullptr) {
            hooks_->attached(node, *parent);
        }
    }

    // node's parent (null while absent), or node itself when the link would
    // close a cycle. Attached links never form one, so the walk ends at a
    // top-level or absent node.
    Node* parentUnlessCycle(Node& node) {
        Node* parent = nullptr;
        for (std::int64_t cur = node.parent;;) {
            if (cur == node.id) {
                return &node;
            }
            const auto it = nodes_.find(cur);
            if (it == nodes_.end()) {
                return parent;
            }
            if (cur == node.parent) {
                parent = &it->second;
            }
            if (!it->second.attached) {
                return parent;
            }
            cur = it->second.parent;
        }
    }

    void detach(Node& node) {
        if (!node.attached) {
            return;
        }
        node.attached = false;
        Node* parent = find(node.parent);
        ChildList* kids = parent != nullptr && parent->kids != 0 ? &lists_[parent->kids - 1] : nullptr;
        if (parent == nullptr) {
            const auto it = children_.find(node.parent);
            kids = it == children_.end() ? nullptr : &it->second;
        }
        if (kids == nullptr) {
            return;
        }
        ChildList& list = *kids;
        list.ids[node.slot] = hole;
        ++list.holes;
        hooks_->detached(node, node.parent);
        if (list.holes == list.ids.size()) {
            if (parent != nullptr) {
                releaseList(parent->kids);
                parent->kids = 0;
            } else {
                children_.erase(node.parent);
            }
            return;
        }
        if (list.holes * 2 <= list.ids.size()) {
            return;
        }
        // Holes are the majority: close them, renumbering the places of the
        // rest. Each entry is moved once per halving, so a detach costs O(1)
        // on average.
        std::size_t kept = 0;
        for (const std::int64_t id : list.ids) {
            if (id != hole) {
                nodes_.find(id)->second.slot = static_cast<std::uint32_t>(kept);
                list.ids[kept++] = id;
            }
        }
        list.ids.resize(kept);
        list.holes = 0;
    }

    // A new empty list, counted from 1. May move the other lists.
    std::uint32_t newList() {
        if (!freeLists_.empty()) {
            const std::uint32_t at = freeLists_.back();
            freeLists_.pop_back();
            return at + 1;
        }
        lists_.emplace_back();
        return static_cast<std::uint32_t>(lists_.size());
    }

    void releaseList(std::uint32_t kids) {
        lists_[kids - 1] = {};
        freeLists_.push_back(kids - 1);
    }

    void remove(std::int64_t id) {
        if (const auto it = nodes_.find(id); it != nodes_.end()) {
            detach(it->second);
        }
        std::vector<std::int64_t> pending{id};
        while (!pending.empty()) {
            const std::int64_t cur = pending.back();
            pending.pop_back();
            const auto it = nodes_.find(cur);
            if (it != nodes_.end()) {
                hooks_->deleting(it->second);
                if (const std::uint32_t kids = it->second.kids; kids != 0) {
                    for (const std::int64_t kid : Children{&lists_[kids - 1].ids}) {
                        pending.push_back(kid);
                    }
                    releaseList(kids);
                }
            } else if (const auto list = children_.find(cur); list != children_.end()) {
                // Children waiting for an id that never came.
                for (const std::int64_t kid : Children{&list->second.ids}) {
                    pending.push_back(kid);
                }
                children_.erase(list);
            }
            if (it != nodes_.end()) {
                if constexpr (Hooks::namesNodes) {
                    byName_.erase(&it->second);
                }
                nodes_.erase(it);
            }
        }
    }

    static inline Hooks sharedHooks{};
    Hooks* hooks_;                                  // outlives the mirror
    std::unordered_map<std::int64_t, Node> nodes_;  // a node never moves once made
    // The child lists of nodes present, each found from its node (kids), and
    // the places free for new ones. A parent that is not (yet) in the mirror
    // keeps its list in children_, so its children hang under it once it
    // arrives.
    std::vector<ChildList> lists_;
    std::vector<std::uint32_t> freeLists_;
    std::unordered_map<std::int64_t, ChildList> children_;
    MirrorNames<Node> byName_;
    bool closed_ = false;
};

}  // namespace gui
