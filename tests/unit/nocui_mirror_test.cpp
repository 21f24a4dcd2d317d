/*
 * Checks an in-memory copy of a widget tree that is kept up to date by applying GUI records one at
 * a time. Short hand-written sequences pin single rules: which records create, move or change a
 * node, how children are ordered, and what becomes of orphans and cyclic parent links. The last
 * test feeds the same random records to the mirror and to a slow reference built on plain lists,
 * and compares order, size and name lookup after each applied record. A change to the tree rules
 * therefore has to be made in both.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tests/support/records.hpp"
#include "toolkits/nocui/mirror.hpp"

namespace {

using gui::Action;
using gui::ActionType;
using gui::WidgetType;
using nocui::Mirror;
using test_records::add;
using test_records::with;

// Flattens the tree to its ids, so one comparison covers both the nesting and the order of
// siblings.
std::vector<std::int64_t> order(const Mirror& m) {
    std::vector<std::int64_t> ids;
    for (const auto& node : m.treeOrder()) {
        ids.push_back(node.id);
    }
    return ids;
}

// Children are added out of id order, so tree order and id order differ.
class MirrorTree : public ::testing::Test {
protected:
    void SetUp() override {
        // Button 5 is added to box 2 before label 3, and window 4 comes last under the root, so
        // the walk gives 0, 1, 2, 5, 3, 4. The root names itself as parent.
        for (const auto& rec :
             {add(WidgetType::Root, 0, 0), add(WidgetType::Window, 1, 0), add(WidgetType::Box, 2, 1),
              add(WidgetType::Button, 5, 2), add(WidgetType::Label, 3, 2), add(WidgetType::Window, 4, 0)}) {
            m.apply(rec);
        }
    }
    Mirror m;
};

TEST_F(MirrorTree, ListsPreOrderWithChildrenInAddOrder) {
    EXPECT_EQ(order(m), (std::vector<std::int64_t>{0, 1, 2, 5, 3, 4}));
    EXPECT_EQ(m.find(0)->parent, 0);
}

TEST_F(MirrorTree, DeleteRemovesTheWholeSubtree) {
    // Box 2 takes its children 5 and 3 along, although no record names them.
    m.apply(with(ActionType::Delete, add(WidgetType::Box, 2, 1)));
    EXPECT_EQ(order(m), (std::vector<std::int64_t>{0, 1, 4}));
    EXPECT_EQ(m.find(5), nullptr);
    EXPECT_EQ(m.find(3), nullptr);

    m.apply(add(WidgetType::Button, 5, 1));  // the id can come back
    EXPECT_EQ(order(m), (std::vector<std::int64_t>{0, 1, 5, 4}));
}

TEST_F(MirrorTree, SnapshotWithAnotherParentMovesTheNodeLast) {
    // Box 2 leaves window 1 and becomes the last child of window 4, with 5 and 3 still below it in
    // their old order.
    m.apply(with(ActionType::Move, add(WidgetType::Box, 2, 4)));
    EXPECT_EQ(order(m), (std::vector<std::int64_t>{0, 1, 4, 2, 5, 3}));
    m.apply(with(ActionType::Move, add(WidgetType::Window, 1, 0)));  // same parent: stays
    EXPECT_EQ(order(m), (std::vector<std::int64_t>{0, 1, 4, 2, 5, 3}));
}

TEST_F(MirrorTree, ReAddedRootStaysOutsideItsOwnChildren) {
    // Parent and id are both 0 here. Linking the root under itself would close a loop, and
    // treating it as new would lose its children.
    m.apply(add(WidgetType::Root, 0, 0));
    EXPECT_EQ(order(m), (std::vector<std::int64_t>{0, 1, 2, 5, 3, 4}));
}

TEST(Mirror, OnlyAddCreatesNodes) {
    const std::vector<Action> records = {
        {.ActionType = ActionType::Set, .WidgetType = WidgetType::Flag, .B = true, .S = "trace"},
        {.ActionType = ActionType::Dump, .WidgetId = 7},
        {.ActionType = ActionType::InitToolkit},
        {.ActionType = ActionType::CloseToolkit},
        with(ActionType::SetText, add(WidgetType::Textbox, 8, 0)),
        with(ActionType::Show, add(WidgetType::Label, 9, 0)),
        with(ActionType::Delete, add(WidgetType::Label, 9, 0)),
    };
    for (const auto& rec : records) {
        // A fresh mirror for each record, so that a node created by one cannot hide behind
        // another.
        Mirror m;
        m.apply(rec);
        EXPECT_EQ(m.size(), 0u) << gui::String(rec.ActionType);
    }
}

TEST(Mirror, FlagRecordLeavesTheRootAlone) {
    Mirror m;
    m.apply(add(WidgetType::Root, 0, 0));
    m.apply(add(WidgetType::Flag, 1, 0));  // the tree's own "flag" node is a node like any other
    ASSERT_NE(m.find(1), nullptr);
    // This record names no widget, yet a node with id 0 exists. Its B and S must not end up there.
    m.apply({.ActionType = ActionType::Set, .WidgetType = WidgetType::Flag, .B = true, .S = "trace"});
    EXPECT_EQ(m.find(0)->S, "");
    EXPECT_FALSE(m.find(0)->B);
    EXPECT_EQ(m.find(0)->kind, WidgetType::Root);
}

TEST(Mirror, EverySnapshotRecordTakesItsValues) {
    for (const auto type :
         {ActionType::Add, ActionType::Set, ActionType::SetText, ActionType::AddText, ActionType::Move}) {
        Mirror m;
        // Starts from a node with another name, so that a record type which is ignored shows up as
        // "old".
        m.apply(add(WidgetType::Textbox, 4, 0, "old"));
        Action rec{.ActionType = type,
                   .WidgetType = WidgetType::Textbox,
                   .WidgetId = 4,
                   .Text = "t",
                   .Name = "n",
                   .B = true,
                   .I = -7,
                   .S = "s",
                   .X = 1,
                   .Y = 9,
                   .AtW = 2,
                   .AtH = 3,
                   .Password = true};
        m.apply(rec);
        const nocui::Node& n = *m.find(4);
        const auto name = gui::String(type);
        EXPECT_EQ(n.text, "t") << name;
        EXPECT_EQ(n.name, "n") << name;
        EXPECT_TRUE(n.B) << name;
        EXPECT_EQ(n.I, -7) << name;
        EXPECT_EQ(n.S, "s") << name;
        EXPECT_EQ(n.X, 1) << name;
        EXPECT_EQ(n.Y, 9) << name;
        EXPECT_EQ(n.AtW, 2) << name;
        EXPECT_EQ(n.AtH, 3) << name;
        EXPECT_TRUE(n.password) << name;
        EXPECT_TRUE(m.isPassword(4)) << name;
    }
}

TEST(Mirror, StateRecordsSetTheirStateOnly) {
    for (const auto type : {ActionType::Show, ActionType::Hide, ActionType::Enable, ActionType::Disable,
                            ActionType::Margin, ActionType::Unmargin, ActionType::Pad, ActionType::Unpad}) {
        Mirror m;
        m.apply(add(WidgetType::Textbox, 4, 0, "old"));
        // A bare record, as a test or an old library sends it: no kind, no values.
        m.apply({.ActionType = type, .WidgetId = 4, .ParentId = 9, .S = "s"});
        const nocui::Node& n = *m.find(4);
        // The record carried no kind, parent 9 and S "s". Taking it for a full snapshot would wipe
        // the kind and name, and move the node under 9.
        EXPECT_EQ(n.kind, WidgetType::Textbox) << gui::String(type);
        EXPECT_EQ(n.name, "old") << gui::String(type);
        EXPECT_EQ(n.parent, 0) << gui::String(type);
        EXPECT_EQ(n.S, "") << gui::String(type);
    }
}

TEST(Mirror, ShownAndEnabledFollowTheirRecordsAndSurviveReAdd) {
    Mirror m;
    const Action button = add(WidgetType::Button, 1, 0);
    m.apply(button);
    EXPECT_TRUE(m.find(1)->shown);
    EXPECT_TRUE(m.find(1)->enabled);

    m.apply(with(ActionType::Hide, button));
    m.apply(with(ActionType::Disable, button));
    // Adding a known id again refreshes its values but must not show or enable it; only Show and
    // Enable undo the two records above.
    m.apply(button);
    EXPECT_FALSE(m.find(1)->shown);
    EXPECT_FALSE(m.find(1)->enabled);

    m.apply(with(ActionType::Show, button));
    m.apply(with(ActionType::Enable, button));
    EXPECT_TRUE(m.find(1)->shown);
    EXPECT_TRUE(m.find(1)->enabled);
}

TEST(Mirror, DropDownChoicesComeFromAddTextAndFromAnnouncedValues) {
    Mirror m;
    Action drop = add(WidgetType::Dropdown, 2, 0);
    drop.S = "last";  // a replayed drop-down: only its last choice survives
    m.apply(drop);
    EXPECT_EQ(m.find(2)->choices, std::vector<std::string>{"last"});

    drop.ActionType = ActionType::AddText;
    drop.Text = drop.S = "one";
    m.apply(drop);
    m.apply(drop);  // each AddText adds one, even a repeat
    drop.ActionType = ActionType::Add;
    m.apply(drop);  // re-announced with a known choice: nothing new
    drop.S = drop.Text = "two";
    m.apply(drop);
    drop.ActionType = ActionType::SetText;
    drop.S = drop.Text = "typed";
    m.apply(drop);  // a new text is not a new choice
    // "last" comes from the S of the first Add, the two "one" entries from the two AddText
    // records, and "two" from the final Add, whose value was not yet known. The Add that repeated
    // "one" and the SetText with "typed" leave the list alone.
    EXPECT_EQ(m.find(2)->choices, (std::vector<std::string>{"last", "one", "one", "two"}));

    Action label = add(WidgetType::Label, 3, 0);
    label.S = "x";
    m.apply(label);
    // The same record type that gives a drop-down a choice gives a label none.
    m.apply(with(ActionType::AddText, label));
    EXPECT_TRUE(m.find(3)->choices.empty());
}

TEST(Mirror, InitStartsOverAndCloseIsRemembered) {
    Mirror m;
    m.apply(add(WidgetType::Root, 0, 0));
    // Closing only sets a mark, while the InitToolkit record further down clears both the mark and
    // the nodes.
    m.apply({.ActionType = ActionType::CloseToolkit});
    EXPECT_TRUE(m.closed());
    EXPECT_EQ(m.size(), 1u);  // queries still see the tree

    m.apply({.ActionType = ActionType::InitToolkit});
    EXPECT_FALSE(m.closed());
    EXPECT_EQ(m.size(), 0u);
}

TEST(Mirror, ChildBeforeItsParentHangsUnderItOnceItArrives) {
    Mirror m;
    m.apply(add(WidgetType::Button, 7, 6));
    // Parent 6 is unknown so far, so 7 is listed as a top node and not dropped. Once 6 is added, 7
    // appears below it without a record of its own.
    EXPECT_EQ(order(m), std::vector<std::int64_t>{7});
    m.apply(add(WidgetType::Root, 0, 0));
    m.apply(add(WidgetType::Box, 6, 0));
    EXPECT_EQ(order(m), (std::vector<std::int64_t>{0, 6, 7}));
}

TEST(Mirror, ParentLinksThatFormACycleNeitherHangNorLoseNodes) {
    Mirror m;
    m.apply(add(WidgetType::Box, 8, 9));
    m.apply(add(WidgetType::Box, 9, 8));
    m.apply(add(WidgetType::Box, 10, 8));
    // Node 8 now names 10 as its parent while 10 hangs under 8. The listing still has to end and
    // name each node once; the ids are sorted because their order is not the point here.
    m.apply(with(ActionType::Move, add(WidgetType::Box, 8, 10)));
    auto ids = order(m);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::int64_t>{8, 9, 10}));

    m.apply(with(ActionType::Delete, add(WidgetType::Box, 9, 8)));
    // Node 8 has moved away from 9, so deleting 9 takes nothing else along. Deleting 8 next also
    // removes 10, its child.
    EXPECT_EQ(order(m), (std::vector<std::int64_t>{8, 10}));
    m.apply(with(ActionType::Delete, add(WidgetType::Box, 8, 10)));
    EXPECT_EQ(m.size(), 0u);
}

TEST(Mirror, UserValuesLandInTheirFieldOnly) {
    Mirror m;
    m.apply(add(WidgetType::Slider, 1, 0));
    // The type of the value picks the field: an integer goes to I, a bool to B and a string to S.
    // An unknown id gives false and creates no node.
    EXPECT_TRUE(m.setUserValue(1, std::int64_t{42}));
    EXPECT_TRUE(m.setUserValue(1, true));
    EXPECT_TRUE(m.setUserValue(1, std::string("hi")));
    EXPECT_EQ(m.find(1)->I, 42);
    EXPECT_TRUE(m.find(1)->B);
    EXPECT_EQ(m.find(1)->S, "hi");
    EXPECT_FALSE(m.setUserValue(2, true));
    EXPECT_EQ(m.size(), 1u);
}

TEST(Mirror, IdsNamedAreInIdOrder) {
    Mirror m;
    for (const std::int64_t id : {9, 3, 5, 1}) {
        m.apply(add(WidgetType::Button, id, 0, id == 5 ? "other" : "ok button"));
    }
    EXPECT_EQ(m.idsNamed("ok button"), (std::vector<std::int64_t>{1, 3, 9}));
    // The name has to match in full; a prefix finds nothing.
    EXPECT_TRUE(m.idsNamed("ok").empty());
}

// The mirror's tree as plain lists, found by walking them: what the indexed
// mirror must answer, record for record.
struct ReferenceMirror {
    struct Entry {
        std::int64_t parent;
        std::string name;
        // True exactly while the id stands in the child list of its parent. It stays false for a
        // node that names itself or whose link would close a cycle.
        bool attached = false;
    };
    // An ordered map, so order() visits top nodes, and named() lists its matches, by rising id.
    std::map<std::int64_t, Entry> nodes;
    // May hold a list for a parent that is not in nodes: children that arrived early wait there.
    std::map<std::int64_t, std::vector<std::int64_t>> children;

    // Climbs from the new parent and gives up if it meets id itself, since the link would then
    // close a loop. The climb ends at an absent or unattached node. It cannot run forever, because
    // links are made only after this check and so form no cycle among themselves.
    void attach(std::int64_t id) {
        Entry& e = nodes.at(id);
        if (e.parent == id) {
            return;
        }
        for (std::int64_t cur = e.parent;;) {
            if (cur == id) {
                return;
            }
            const auto it = nodes.find(cur);
            if (it == nodes.end() || !it->second.attached) {
                break;
            }
            cur = it->second.parent;
        }
        children[e.parent].push_back(id);
        e.attached = true;
    }
    // Finds the list through e.parent, so it has to run before the parent is changed.
    void detach(std::int64_t id) {
        Entry& e = nodes.at(id);
        if (!e.attached) {
            return;
        }
        e.attached = false;
        auto& ids = children[e.parent];
        // The find succeeds because attached means listed; erasing at end() would be undefined
        // behaviour.
        ids.erase(std::find(ids.begin(), ids.end(), id));
    }
    void apply(const Action& rec) {
        if (rec.ActionType == ActionType::Delete) {
            // Children hanging under an absent parent go with it too.
            if (nodes.contains(rec.WidgetId)) {
                detach(rec.WidgetId);
            }
            // Starts from the id even when no such node exists, so that children waiting for it
            // are removed as well.
            std::vector<std::int64_t> pending{rec.WidgetId};
            while (!pending.empty()) {
                const auto cur = pending.back();
                pending.pop_back();
                // The child ids are copied to the work list before the next line erases the list
                // they come from.
                pending.insert(pending.end(), children[cur].begin(), children[cur].end());
                children.erase(cur);
                nodes.erase(cur);
            }
            return;
        }
        // Leaves an existing entry as it is, so name and parent are still the old ones for the
        // comparison below.
        auto [it, created] = nodes.try_emplace(rec.WidgetId, Entry{rec.ParentId, rec.Name});
        if (created) {
            attach(rec.WidgetId);
            return;
        }
        it->second.name = rec.Name;
        // With an unchanged parent the node keeps its place among its siblings. A node left
        // unattached by a cycle is not tried again here either, even if that cycle is gone by now.
        if (it->second.parent != rec.ParentId) {
            detach(rec.WidgetId);
            it->second.parent = rec.ParentId;
            attach(rec.WidgetId);
        }
    }
    // Not const, because looking up the children of a leaf adds an empty list for it.
    std::vector<std::int64_t> order() {
        std::vector<std::int64_t> out;
        for (const auto& [id, e] : nodes) {
            // Attached nodes with a present parent are reached from above. The others, whether
            // unattached or waiting for a parent, each start a walk of their own.
            if (e.attached && nodes.contains(e.parent)) {
                continue;
            }
            std::vector<std::int64_t> pending{id};
            while (!pending.empty()) {
                const auto cur = pending.back();
                pending.pop_back();
                out.push_back(cur);
                const auto& kids = children[cur];
                // Pushed in reverse because the stack pops from its end: children 5, 3 go on as 3,
                // 5, so 5 comes out first.
                pending.insert(pending.end(), kids.rbegin(), kids.rend());
            }
        }
        return out;
    }
    std::vector<std::int64_t> named(const std::string& name) const {
        std::vector<std::int64_t> ids;
        for (const auto& [id, e] : nodes) {
            if (e.name == name) {
                ids.push_back(id);
            }
        }
        return ids;
    }
};

TEST(Mirror, MatchesPlainListsOnRandomAddsMovesRenamesAndDeletes) {
    // Few ids, so records hit existing nodes, parents arrive late,
    // links close cycles, and child lists fill with holes and are compacted.
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // Fixed seeds repeat the same run with the same standard library; another library's
        // distribution may draw other numbers from them.
        std::mt19937 rng(seed);
        const auto pick = [&](std::int64_t lo, std::int64_t hi) {
            return std::uniform_int_distribution<std::int64_t>(lo, hi)(rng);
        };
        Mirror m;
        ReferenceMirror ref;
        for (int step = 0; step < 400; ++step) {
            const std::int64_t id = pick(0, 120);
            std::string name = "n";               // appended: GCC 12 at -O3 warns falsely on "n" + ...
            name += std::to_string(pick(0, 60));  // enough names to grow the name index
            // Mostly under a few parents, so lists get long.
            const std::int64_t parent = pick(0, 3) == 0 ? pick(0, 120) : pick(0, 3);
            Action rec = add(WidgetType::Box, id, parent, name);
            // Out of six equally likely draws, two delete, one moves and three add.
            switch (pick(0, 5)) {
                case 0:
                case 1:
                    rec.ActionType = ActionType::Delete;
                    break;
                case 2:
                    rec.ActionType = ActionType::Move;  // moves and renames an existing node
                    // The reference treats any record but Delete as one that may create a node,
                    // while in the mirror only Add does. A Move of an unknown id would make them
                    // differ, so the whole step is skipped.
                    if (!ref.nodes.contains(id)) {
                        continue;
                    }
                    break;
                default:
                    break;
            }
            m.apply(rec);
            ref.apply(rec);
            // Comparing after each record stops the test at the first difference, and the step
            // number tells which record caused it.
            ASSERT_EQ(order(m), ref.order()) << "step " << step;
            ASSERT_EQ(m.size(), ref.nodes.size()) << "step " << step;
            // Only the name drawn in this step is looked up, which after a Delete need not be the
            // name the node had.
            ASSERT_EQ(m.idsNamed(name), ref.named(name)) << "step " << step;
        }
    }
}

}  // namespace
