// The plug-in's copy of the widget tree, built only from the records the
// library sends. Queries and user events are answered from it.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "gui/toolkit/widget.hpp"
#include "name_index.hpp"

namespace nocui {

struct Node {
    std::int64_t id = 0;
    std::int64_t parent = 0;
    gui::WidgetType kind = gui::WidgetType::Unknown;
    std::uint32_t slot = 0;  // the mirror's: where the node is in its parent's child list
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
    // False while the node is not in its parent's child list: the root, and a
    // node whose parent link would close a cycle (it is then shown top-level).
    bool attached = false;
    std::vector<std::string> choices;  // Dropdown and Combobox only
    // The mirror's: the other nodes of the same name (see NameIndex).
    Node* sameNamePrev = nullptr;
    Node* sameNameNext = nullptr;
};

bool hasChoices(gui::WidgetType kind);

// The value a user event carries: B, I or S.
using UserValue = std::variant<bool, std::int64_t, std::string>;

// Not synchronised; see SharedMirror. Applying a record costs constant time on
// average (hash look-ups; the cycle check walks the new node's ancestors), so
// the mirror keeps up with a library of a million widgets.
class Mirror {
public:
    Mirror() = default;
    Mirror(const Mirror&) = delete;  // the name index points into this one's nodes
    Mirror& operator=(const Mirror&) = delete;

    void apply(const gui::Action& rec);

    bool closed() const { return closed_; }
    const Node* find(std::int64_t id) const;
    bool isPassword(std::int64_t id) const;

    // Stores the value of a user event on an existing node; false if absent.
    bool setUserValue(std::int64_t id, const UserValue& value);

    std::vector<std::int64_t> idsNamed(std::string_view name) const;  // in id order
    // Pre-order from the top-level nodes (in id order), children in the
    // order they were attached.
    std::vector<Node> treeOrder() const;
    std::size_t size() const { return nodes_.size(); }

private:
    // Child ids in attach order. Detaching leaves a hole (so no sibling
    // moves); the list is compacted once holes are the majority.
    struct Children {
        std::vector<std::int64_t> ids;
        std::size_t holes = 0;
    };

    void add(const gui::Action& rec);
    void update(Node& node, const gui::Action& rec);
    void setParent(Node& node, std::int64_t parent);
    void attach(Node& node);
    void detach(Node& node);
    void remove(std::int64_t id);
    bool topLevel(const Node& node) const;
    void index(Node& node);
    void unindex(Node& node);

    std::unordered_map<std::int64_t, Node> nodes_;  // a node never moves once made
    // Child lists per parent id. A parent that is not (yet) in the mirror
    // keeps its list, so its children hang under it once it arrives.
    std::unordered_map<std::int64_t, Children> children_;
    NameIndex byName_;
    bool closed_ = false;
};

// The mirror as the plug-in's threads share it: the reader applies records,
// socket clients query it and store user values. Never held across I/O or a
// queue send, so the reader never waits behind either.
struct SharedMirror {
    std::mutex mutex;  // guards mirror
    Mirror mirror;
};

}  // namespace nocui
