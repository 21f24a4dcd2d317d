// The cells each grid's current children occupy, so placing a child finds the
// next free cell without walking the grid's children.
#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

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

// A child always takes a free cell (the rule moves the cursor past taken
// ones first), so a cell is taken once or not at all. Cells inside the
// grid's width and its first rows, where filling goes, are bits in row
// order; any other cell (beyond the width, before the first row, far
// below) is kept in a hash set. Which of the two holds a cell depends on the
// cell and the width alone, so it is always looked for where it was put.
struct Cells {
    std::vector<bool> dense;
    std::unordered_set<CellKey, CellHash> sparse;
};

// Up to a million cells a grid as bits (128 KiB at most).
constexpr std::uint64_t denseLimit = std::uint64_t{1} << 20;

// The cell's place among the bits, or denseLimit when it is kept sparse.
std::uint64_t denseIndex(const Node* g, std::int64_t w, std::int64_t h) BREL_TREE_LOCKED {
    if (g->W < 1 || w < 1 || w > g->W || h < 1) {
        return denseLimit;
    }
    const auto row = static_cast<std::uint64_t>(h - 1);
    const auto width = static_cast<std::uint64_t>(g->W);
    if (row >= denseLimit / width) {
        return denseLimit;
    }
    return row * width + static_cast<std::uint64_t>(w - 1);
}

// Per grid; guarded by the tree lock. Lives for the whole run, as the nodes do.
std::unordered_map<const Node*, Cells>& gridCells() BREL_TREE_LOCKED {
    static auto* cells = new std::unordered_map<const Node*, Cells>;
    return *cells;
}

bool takenLocked(const Node* g, std::int64_t w, std::int64_t h) BREL_TREE_LOCKED {
    const auto& all = gridCells();
    const auto it = all.find(g);
    if (it == all.end()) {
        return false;
    }
    const Cells& cells = it->second;
    const std::uint64_t i = denseIndex(g, w, h);
    if (i < denseLimit) {
        return i < cells.dense.size() && cells.dense[i];
    }
    return cells.sparse.contains({w, h});
}

}  // namespace

void gridTakeLocked(const Node* g, const Node* child) {
    Cells& cells = gridCells()[g];
    const std::uint64_t i = denseIndex(g, child->AtW, child->AtH);
    if (i >= denseLimit) {
        cells.sparse.insert({child->AtW, child->AtH});
        return;
    }
    if (i >= cells.dense.size()) {
        cells.dense.resize(std::max<std::size_t>(static_cast<std::size_t>(i) + 1, cells.dense.size() * 2));
    }
    cells.dense[i] = true;
}

void gridReleaseLocked(const Node* g, const Node* child) {
    auto& all = gridCells();
    const auto it = all.find(g);
    if (it == all.end()) {
        return;
    }
    Cells& cells = it->second;
    const std::uint64_t i = denseIndex(g, child->AtW, child->AtH);
    if (i >= denseLimit) {
        cells.sparse.erase({child->AtW, child->AtH});
    } else if (i < cells.dense.size()) {
        cells.dense[i] = false;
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
