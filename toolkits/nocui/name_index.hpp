// Nodes by name, for `find`. One slot per distinct name in an open-addressing
// table (8 bytes a slot, filled to at most 70 %); the nodes of one name are
// chained through two links in the nodes themselves. Adding and removing a
// node cost O(1) on average however many share its name, and the index costs
// 16 bytes a node plus 11 to 23 a distinct name, where a node-based multimap
// would cost over 50 a node.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace nocui {

struct Node;

class NameIndex {
public:
    // n must stay where it is until erased (the mirror's nodes never move).
    void insert(Node* n);
    void erase(Node* n);
    // The ids of every node named name, in no particular order.
    std::vector<std::int64_t> find(std::string_view name) const;
    void clear();

private:
    std::size_t home(std::string_view name) const;
    std::size_t slotOf(std::string_view name) const;  // the name's slot, or an empty one
    void grow();

    std::vector<Node*> heads_;  // null = empty; capacity a power of two, or 0
    std::size_t names_ = 0;     // slots in use
};

}  // namespace nocui
