// Tree operations below the public ones. The *Locked forms expect the caller
// to hold the tree lock and log nothing.
#pragma once

#include <string_view>

#include "gui/node.hpp"

namespace gui::detail {

// The one writer of a node's identity: the code that makes it.
struct NodeIdentity {
    static void set(Node& n, std::int64_t id, std::string_view name) {
        n.id_ = id;
        n.name_ = name;
    }
    static void setType(Node& n, WidgetType type) { n.widgetType_ = type; }
};

// A detached node with the next id; Name and Text = title.
Node* addNodeLocked(guiConfig& c, std::string_view title) BREL_TREE_LOCKED;
// A node of kind type as the last child of p, in the cell under p's cursor
// (for a grid, after moving the cursor past taken cells).
Node* newNodeLocked(guiConfig& c, Node* p, std::string_view title, WidgetType type) BREL_TREE_LOCKED;
// Moves grid g's cursor forward in row order past cells its children occupy.
void gridIncrementLocked(Node* g) BREL_TREE_LOCKED;
// Grid g's taken cells: child's cell taken on creation, given back by Delete.
void gridTakeLocked(const Node* g, const Node* child) BREL_TREE_LOCKED;
void gridReleaseLocked(const Node* g, const Node* child) BREL_TREE_LOCKED;

// The arena's node with id i, or null.
Node* arenaNode(guiConfig& c, std::int64_t i);

// FindId from n, a node of the arena, without the tree lock: the node with
// id i when every link from it up to n is listed. From the root that is one
// state byte read.
Node* findInArena(guiConfig& c, Node* n, std::int64_t i);

// newAction for a caller that holds the tree lock.
Action newActionLocked(Node* n, ActionType kind) BREL_TREE_LOCKED;

// newNodeLocked under the tree lock, then the debugNode line.
Node* newNode(Node* p, std::string_view title, WidgetType type);

}  // namespace gui::detail
