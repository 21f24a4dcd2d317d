// Mirror nodes by name, for a toolkit's queries. One slot per distinct name in
// an open-addressing table (8 bytes a slot, filled to at most 70 %); the nodes
// of one name are chained through two links in the nodes themselves. Adding
// and removing a node cost O(1) on average however many share its name, and
// the index costs 16 bytes a node plus 11 to 23 a distinct name, where a
// node-based multimap would cost over 50 a node.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace gui {

// Node: has name, id, sameNamePrev and sameNameNext (see MirrorNode).
template <class Node>
class MirrorNames {
public:
    // [owner's thread] n must stay where it is until erased.
    void insert(Node* n) {
        if ((names_ + 1) * 10 > heads_.size() * 7) {
            grow();
        }
        Node*& slot = heads_[slotOf(n->name)];
        n->sameNamePrev = nullptr;
        if (slot == nullptr) {
            n->sameNameNext = nullptr;
            slot = n;
            ++names_;
            return;
        }
        // Second in the chain, so the slot keeps its head.
        Node* head = slot;
        n->sameNamePrev = head;
        n->sameNameNext = head->sameNameNext;
        if (n->sameNameNext != nullptr) {
            n->sameNameNext->sameNamePrev = n;
        }
        head->sameNameNext = n;
    }

    void erase(Node* n) {
        if (n->sameNamePrev != nullptr) {
            n->sameNamePrev->sameNameNext = n->sameNameNext;
            if (n->sameNameNext != nullptr) {
                n->sameNameNext->sameNamePrev = n->sameNamePrev;
            }
            n->sameNamePrev = n->sameNameNext = nullptr;
            return;
        }
        if (heads_.empty()) {
            return;
        }
        std::size_t hole = slotOf(n->name);
        if (heads_[hole] != n) {
            return;  // not indexed
        }
        if (Node* next = n->sameNameNext) {
            next->sameNamePrev = nullptr;
            heads_[hole] = next;
            n->sameNameNext = nullptr;
            return;
        }
        // The name's last node: empty its slot, shifting later entries of the
        // run back when their home is not between the hole and where they
        // are, so every probe still finds them without tombstones.
        const std::size_t mask = heads_.size() - 1;
        for (std::size_t next = (hole + 1) & mask; heads_[next] != nullptr; next = (next + 1) & mask) {
            const std::size_t want = home(heads_[next]->name);
            const bool stays = hole <= next ? (hole < want && want <= next) : (hole < want || want <= next);
            if (!stays) {
                heads_[hole] = heads_[next];
                hole = next;
            }
        }
        heads_[hole] = nullptr;
        --names_;
    }

    // The ids of every node named name, in no particular order.
    std::vector<std::int64_t> find(std::string_view name) const {
        std::vector<std::int64_t> ids;
        if (heads_.empty()) {
            return ids;
        }
        for (const Node* n = heads_[slotOf(name)]; n != nullptr; n = n->sameNameNext) {
            ids.push_back(n->id);
        }
        return ids;
    }

    void clear() {
        heads_.clear();
        names_ = 0;
    }

private:
    std::size_t home(std::string_view name) const {
        return std::hash<std::string_view>{}(name) & (heads_.size() - 1);
    }

    // The name's slot, or the empty one where it would go.
    std::size_t slotOf(std::string_view name) const {
        const std::size_t mask = heads_.size() - 1;
        std::size_t slot = home(name);
        while (heads_[slot] != nullptr && heads_[slot]->name != name) {
            slot = (slot + 1) & mask;
        }
        return slot;
    }

    void grow() {
        std::vector<Node*> old;
        old.reserve(names_);
        for (Node* head : heads_) {
            if (head != nullptr) {
                old.push_back(head);
            }
        }
        heads_.assign(heads_.empty() ? 64 : heads_.size() * 2, nullptr);
        for (Node* head : old) {
            heads_[slotOf(head->name)] = head;
        }
    }

    std::vector<Node*> heads_;  // null = empty; capacity a power of two, or 0
    std::size_t names_ = 0;     // slots in use
};

}  // namespace gui
