/*
 * Checks which cell a grid gives to each new child. Cells count from 1 and fill row by row; At and
 * SetNext move the cursor, and a taken cell is stepped over. A table of short scripts covers named
 * cases with their log lines, then random runs compare the grid with a small model that applies
 * the rule by plain search. Both must stay in step after every operation, deletes included.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "gui/log/log.hpp"
#include "gui/node.hpp"
#include "tests/support/test_hooks.hpp"

namespace gui {
namespace {

using Cell = std::pair<std::int64_t, std::int64_t>;

// One step of a placement script: a child, At(w,h) or SetNext(w,h).
struct Step {
    enum { Child, At, SetNext } op;
    std::int64_t w = 0, h = 0;
};

// One script run on a fresh grid: the steps are applied in order, then the children's cells and
// the logged lines must match exactly. An empty list of lines means that the steps must log
// nothing.
struct Case {
    const char* what;
    std::int64_t width;
    std::vector<Step> steps;
    std::vector<Cell> cells;         // of the children, in creation order
    std::vector<std::string> lines;  // logged by the steps
};

TEST(Grid, Placement) {
    const Step child{Step::Child};
    // After a child takes a cell, the next one goes one to the right, or to column 1 of the next
    // row once the column exceeds the width. With width 2 and a child at (5,1), column 6 is too
    // far, so the next child gets (1,2). With width 0 every step right is too far, which gives one
    // child per row.
    const Case cases[] = {
        {"five children two wide grow past the rows asked for",
         2,
         {child, child, child, child, child},
         {{1, 1}, {2, 1}, {1, 2}, {2, 2}, {1, 3}},
         {}},
        {"six per row when six wide",
         6,
         {child, child, child, child, child, child, child},
         {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {1, 2}},
         {}},
        {"At a taken cell moves on and says so",
         2,
         {child, {Step::At, 1, 1}, child},
         {{1, 1}, {2, 1}},
         {"brel/gui At() (W,H) 1 1  was moved to avoid a collision (W,H) = 2 1"}},
        {"At a free cell logs nothing", 3, {{Step::At, 3, 2}, child, child}, {{3, 2}, {1, 3}}, {}},
        {"SetNext onto a taken cell moves silently",
         2,
         {child, child, {Step::SetNext, 1, 1}, child},
         {{1, 1}, {2, 1}, {1, 2}},
         {"brel/gui SetNext() w,h = 1 1"}},
        {"SetNext beyond the width",
         2,
         {{Step::SetNext, 5, 1}, child, child},
         {{5, 1}, {1, 2}},
         {"brel/gui SetNext() w,h = 5 1"}},
        {"width 0 puts one child per row", 0, {child, child, child}, {{1, 1}, {1, 2}, {1, 3}}, {}},
        {"a cell far below the first rows is taken like any other",
         2,
         {{Step::At, 2, 3000000}, child, {Step::At, 2, 3000000}, child},
         {{2, 3000000}, {1, 3000001}},
         {"brel/gui At() (W,H) 2 3000000  was moved to avoid a collision (W,H) = 1 3000001"}},
        {"a cell filled out of order is skipped",
         2,
         {{Step::At, 2, 1}, child, {Step::At, 1, 1}, child, child},
         {{2, 1}, {1, 1}, {1, 2}},
         {}},
    };
    Node* w = me.rootNode->NewWindow("w");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Node* g = w->NewGrid(c.what, c.width, 2);
        ::testing::internal::CaptureStderr();
        for (const Step& s : c.steps) {
            switch (s.op) {
                case Step::Child:
                    g->NewLabel("x");
                    break;
                case Step::At:
                    // At returns the grid itself, so calls can be chained.
                    EXPECT_EQ(g->At(s.w, s.h), g);
                    break;
                case Step::SetNext:
                    g->SetNext(s.w, s.h);
                    break;
            }
        }
        EXPECT_EQ(testing::stderrLines(::testing::internal::GetCapturedStderr()), c.lines);
        std::vector<Cell> cells;
        for (const Node* n : g->children) {
            cells.emplace_back(n->AtW, n->AtH);
        }
        EXPECT_EQ(cells, c.cells);
    }
}

TEST(Grid, NewGridStartsItsCursorAtTheFirstCell) {
    Node* g = me.rootNode->NewWindow("w")->NewGrid("g", 2, 3);
    EXPECT_EQ(g->W, 2);
    EXPECT_EQ(g->H, 3);
    EXPECT_EQ(g->NextW, 1);
    EXPECT_EQ(g->NextH, 1);
    // The free function takes the node as an argument and passes a null one through as null.
    EXPECT_EQ(At(nullptr, 1, 1), nullptr);
}

TEST(Grid, DeletedChildrenFreeTheirCell) {
    Node* g = me.rootNode->NewWindow("w")->NewGrid("g", 2, 1);
    Node* first = g->NewLabel("a");
    g->Delete(first);
    g->At(1, 1);
    // Checking the column is enough: had the deleted label still held (1,1), the new one would
    // have moved on to column 2.
    EXPECT_EQ(g->NewLabel("b")->AtW, 1);
}

// The placement rule as written: walk the current children for the cursor's
// cell, step on in row order while one has it.
struct ReferenceGrid {
    std::int64_t width;
    Cell cursor{1, 1};
    std::vector<Cell> cells;  // of the current children, in order

    // Leaves the cursor alone if its cell is free. With width 2 and cells (1,1) and (2,1) taken, a
    // cursor on (1,1) goes to (2,1), then to column 3, which wraps to (1,2).
    void increment() {
        while (std::find(cells.begin(), cells.end(), cursor) != cells.end()) {
            ++cursor.first;
            if (cursor.first > width) {
                cursor.first = 1;
                ++cursor.second;
            }
        }
    }
};

TEST(Grid, PlacementMatchesTheRuleOnRandomAddsAndDeletes) {
    logError = false;  // At's collision lines; the cells are what is compared
    debugNow = false;
    Node* w = me.rootNode->NewWindow("w");
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // A fixed seed per round lets a failing run be repeated; the trace names the seed and the
        // assertions name the step.
        std::mt19937 rng(seed);
        const auto pick = [&](std::int64_t lo, std::int64_t hi) {
            return std::uniform_int_distribution<std::int64_t>(lo, hi)(rng);
        };
        // Widths run from 0 to 4, so the one-child-per-row case is covered too.
        ReferenceGrid ref{pick(0, 4)};
        Node* g = w->NewGrid("g", ref.width, 2);
        std::vector<Node*> kids;  // the grid's current children, in order
        for (int step = 0; step < 300; ++step) {
            const auto op = pick(0, 9);
            // Half of the draws add a child, two in ten delete one, one in ten calls At and the
            // rest call SetNext. A delete drawn while the grid is empty falls through to SetNext.
            if (op <= 4) {
                // The cursor moves before the cell is taken and then stays on it, so after an add
                // it still points at the newest child.
                ref.increment();
                ref.cells.push_back(ref.cursor);
                Node* n = g->NewLabel("x");
                kids.push_back(n);
                ASSERT_EQ(Cell(n->AtW, n->AtH), ref.cursor) << "step " << step;
            } else if (op <= 6 && !kids.empty()) {
                const auto i = static_cast<std::size_t>(pick(0, static_cast<std::int64_t>(kids.size()) - 1));
                g->Delete(kids[i]);
                kids.erase(kids.begin() + static_cast<std::ptrdiff_t>(i));
                // Cells and nodes are removed at the same index, which keeps the two lists
                // parallel.
                ref.cells.erase(ref.cells.begin() + static_cast<std::ptrdiff_t>(i));
            } else if (op == 7) {
                // -1 and 0 included: coordinates are taken as given.
                const Cell at{pick(-1, ref.width + 2), pick(-1, 6)};
                ref.cursor = at;
                // At leaves a taken cell at once, so the model steps here. SetNext below only
                // stores the cell, even a taken one, and the move waits for the next child.
                ref.increment();
                g->At(at.first, at.second);
            } else {
                const Cell next{pick(-1, ref.width + 2), pick(-1, 6)};
                ref.cursor = next;
                g->SetNext(next.first, next.second);
            }
            // Compared after deletes as well: freeing a cell must not pull the cursor back.
            const Node::Cell cur = g->Next();
            ASSERT_EQ(Cell(cur.w, cur.h), ref.cursor) << "step " << step;
        }
        // Deleting from the middle must keep the remaining children in creation order.
        ASSERT_EQ(g->Children(), kids);
    }
}

}  // namespace
}  // namespace gui
