// The cells each grid's current children occupy, so placing a child finds the
// next free cell without walking the grid's children.
#include <cstdint>
#include <unordered_map>

#include "gui/node.hpp"
#include "gui/node_internal.hpp"

namespace gui::detail {
namespace {

struct CellKey {
    std::int64_t w;
    std::int64_t h;
    bool operator==(const CellKey&) const = default;
};

struct CellHash {
    std::size_t operator()(const CellKey& c) const {
        const auto w = static_cast<std::uint64_t>(c.w);
        const auto h = static_cast<std::uint64_t>(c.h);
        return static_cast<std::size_t>((w * 0x9E3779B97F4A7C15ULL) ^ (h + 0x7F4A7C159E3779B9ULL + (w << 6)));
    }
};

// A count per cell, not a flag: the rule never puts two current children on
// one cell, but a count stays right whatever happens.
using Cells = std::unordered_map<CellKey, std::uint32_t, CellHash>;

// Per grid; guarded by the tree lock. Lives for the whole run, as the nodes do.
std::unordered_map<const Node*, Cells>& gridCells() {
    static auto* cells = new std::unordered_map<const Node*, Cells>;
    return *cells;
}

bool takenLocked(const Node* g, std::int64_t w, std::int64_t h) {
    const auto& all = gridCells();
    const auto it = all.find(g);
    return it != all.end() && it->second.contains({w, h});
}

}  // namespace

void gridTakeLocked(const Node* g, const Node* child) { ++gridCells()[g][{child->AtW, child->AtH}]; }

void gridReleaseLocked(const Node* g, const Node* child) {
    auto& all = gridCells();
    const auto grid = all.find(g);
    if (grid == all.end()) {
        return;
    }
    const auto cell = grid->second.find({child->AtW, child->AtH});
    if (cell != grid->second.end() && --cell->second == 0) {
        grid->second.erase(cell);
    }
}

void gridIncrementLocked(Node* g) {
    while (takenLocked(g, g->NextW, g->NextH)) {
        ++g->NextW;
        if (g->NextW > g->W) {
            g->NextW = 1;
            ++g->NextH;
        }
    }
}

}  // namespace gui::detail
