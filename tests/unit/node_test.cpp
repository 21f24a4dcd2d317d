#include "gui/node.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

#include "gui/log/log.hpp"
#include "tests/support/test_hooks.hpp"

namespace gui {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using testing::linesOf;

std::vector<std::string> names(const std::vector<Node*>& nodes) {
    std::vector<std::string> out;
    for (const Node* n : nodes) {
        out.push_back(n->Name());
    }
    return out;
}

TEST(StartUp, RootWithItsTwoFixedChildrenAndTheEventQueue) {
    Node* root = me.rootNode;
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->id(), 0);
    EXPECT_EQ(root->WidgetType(), WidgetType::Root);
    EXPECT_EQ(root->Name(), "guiBinaryTree");
    EXPECT_EQ(root->Text, "guiBinaryTree");
    EXPECT_EQ(root->Parent(), nullptr);
    ASSERT_EQ(root->children.size(), 2u);
    EXPECT_EQ(root->children[0]->id(), 1);
    EXPECT_EQ(root->children[0]->Name(), "flag");
    EXPECT_EQ(root->children[0]->WidgetType(), WidgetType::Flag);
    EXPECT_EQ(root->children[1]->id(), 2);
    EXPECT_EQ(root->children[1]->Name(), "stdout");
    EXPECT_EQ(root->children[1]->WidgetType(), WidgetType::Stdout);
    EXPECT_EQ(me.counter, 3);
    ASSERT_NE(me.guiChan, nullptr);
    EXPECT_EQ(me.guiChan->capacity(), 1u);
}

// The re-run child process starts from nothing, so its first line is start-up's.
TEST(StartUpDeathTest, FirstLineOfTheProgram) {
    EXPECT_EXIT(std::quick_exit(0), ::testing::ExitedWithCode(0),
                "^[0-9/]{10} [0-9:]{8} init\\(\\) has been run\n");
}

TEST(Ids, RiseByOneInCreationOrderAlsoAcrossDelete) {
    Node* w = me.rootNode->NewWindow("w");
    EXPECT_EQ(w->id(), 3);
    Node* a = w->NewLabel("a");
    w->Delete(a);
    Node* b = w->NewLabel("b");
    EXPECT_EQ(a->id(), 4);
    EXPECT_EQ(b->id(), 5);
    EXPECT_EQ(me.counter, 6);
}

TEST(Ids, NodeCreationLineUnderDebugNode) {
    EXPECT_THAT(linesOf([] { me.rootNode->NewLabel("quiet"); }), IsEmpty());
    debugNode = true;
    EXPECT_THAT(linesOf([] { me.rootNode->NewLabel("loud"); }),
                ElementsAre("brel/gui addNode = widget setid = 4"));
}

TEST(FindId, DepthFirstFromAnyNode) {
    Node* w = me.rootNode->NewWindow("w");
    Node* box = w->NewBox("box", true);
    Node* label = box->NewLabel("l");
    EXPECT_EQ(me.rootNode->FindId(0), me.rootNode);
    EXPECT_EQ(me.rootNode->FindId(label->id()), label);
    EXPECT_EQ(box->FindId(label->id()), label);
    EXPECT_EQ(box->FindId(w->id()), nullptr);  // above the subtree
    EXPECT_EQ(me.rootNode->FindId(999), nullptr);
    EXPECT_EQ(FindId(nullptr, 0), nullptr);
}

TEST(Cells, NonGridChildrenTakeTheCursorOfTheirParent) {
    Node* box = me.rootNode->NewWindow("w")->NewBox("box", false);
    Node* first = box->NewLabel("first");
    EXPECT_EQ(first->AtW, 0);
    EXPECT_EQ(first->AtH, 0);
    box->SetNext(2, 3);
    Node* second = box->NewLabel("second");
    EXPECT_EQ(second->AtW, 2);
    EXPECT_EQ(second->AtH, 3);
}

TEST(Delete, UnlinksOnlyTheChildKeepingTheOrderOfTheRest) {
    Node* w = me.rootNode->NewWindow("w");
    Node* a = w->NewLabel("a");
    Node* b = w->NewLabel("b");
    Node* c = w->NewLabel("c");
    w->Delete(b);
    EXPECT_EQ(names(w->children), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(me.rootNode->FindId(b->id()), nullptr);
    EXPECT_EQ(b->Parent(), w);  // its own link stays
    EXPECT_EQ(a->Parent(), w);
    EXPECT_EQ(c->Parent(), w);
}

TEST(Delete, LogsEachChildWalkedAndAMissingOne) {
    Node* w = me.rootNode->NewWindow("w");
    w->NewLabel("a");
    Node* b = w->NewLabel("b");
    debugNode = true;
    EXPECT_THAT(linesOf([&] { w->Delete(b); }),
                ElementsAre("brel/gui \t 0 4 a", "brel/gui \t 1 5 b", "brel/gui \t\t Deleting this"));
    debugNode = false;
    EXPECT_THAT(linesOf([&] { w->Delete(b); }), ElementsAre("brel/gui did not find node to delete 5 b"));
    EXPECT_EQ(w->children.size(), 1u);
}

TEST(Delete, SendsNothing) {
    // Nothing to observe without a plug-in but the tree; the dispatch tests
    // show that a plug-in receives no record for it.
    Node* w = me.rootNode->NewWindow("w");
    Node* a = w->NewLabel("a");
    w->Delete(a);
    EXPECT_TRUE(w->children.empty());
    EXPECT_TRUE(w->hasChildList);
}

// FindId as defined: depth first over the children lists, node first.
Node* referenceFind(Node* n, std::int64_t i) {
    if (n->id() == i) {
        return n;
    }
    for (Node* child : n->children) {
        if (Node* found = referenceFind(child, i)) {
            return found;
        }
    }
    return nullptr;
}

TEST(FindId, MatchesTheDepthFirstWalkOnRandomTreesWithDeletes) {
    // Deleted nodes keep their parent link and their own subtree, so a search
    // from one of them finds its subtree while one from above does not.
    debugError = false;  // the deletes of nodes that are no child
    for (unsigned seed = 1; seed <= 10; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        const auto pick = [&](std::size_t n) {
            return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
        };
        std::vector<Node*> nodes{me.rootNode->NewWindow("w")};
        for (int step = 0; step < 400; ++step) {
            Node* p = nodes[pick(nodes.size())];
            if (pick(4) != 0) {
                nodes.push_back(pick(2) == 0 ? p->NewBox("b", true) : p->NewGrid("g", 2, 2));
                continue;
            }
            // A child of p, or any node (then mostly not a child: the miss path).
            Node* d = !p->children.empty() && pick(2) == 0 ? p->children[pick(p->children.size())]
                                                           : nodes[pick(nodes.size())];
            const auto before = p->children;
            p->Delete(d);
            auto expected = before;
            if (const auto it = std::find_if(expected.begin(), expected.end(),
                                             [&](const Node* c) { return c->id() == d->id(); });
                it != expected.end()) {
                expected.erase(it);
            }
            ASSERT_EQ(p->Children(), expected);
        }
        const std::int64_t past = me.counter + 3;
        for (int q = 0; q < 1000; ++q) {
            Node* from = pick(8) == 0 ? me.rootNode : nodes[pick(nodes.size())];
            const std::int64_t i = pick(10) == 0 ? past - static_cast<std::int64_t>(pick(6)) - 1
                                                 : nodes[pick(nodes.size())]->id();
            ASSERT_EQ(from->FindId(i), referenceFind(from, i)) << "from " << from->id() << " id " << i;
        }
        ASSERT_EQ(me.rootNode->FindId(-1), nullptr);
    }
}

TEST(FindId, FromAnyThreadWhileTheTreeChanges) {
    // The look-up takes no lock: a reader running beside creation and Delete
    // sees either nothing or the node with the id asked for, and a node the
    // writer has deleted (with its subtree) is never found from the root
    // afterwards. Under TSan this is the race check of the lock-free path.
    debugError = false;
    Node* w = me.rootNode->NewWindow("w");
    const std::int64_t first = w->id();
    std::atomic<bool> done{false};
    std::atomic<std::int64_t> wrongIds{0};
    std::thread reader([&] {
        std::uint64_t x = 88172645463325252ULL;
        while (!done.load()) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            const std::int64_t i = first + static_cast<std::int64_t>(x % 4000);
            Node* n = me.rootNode->FindId(i);
            Node* m = w->FindId(i);
            if ((n != nullptr && n->id() != i) || (m != nullptr && m->id() != i)) {
                ++wrongIds;
            }
        }
    });
    std::vector<Node*> deleted;
    Node* box = w->NewBox("b", false);
    for (int step = 0; step < 1500; ++step) {
        Node* l = box->NewBox("l", true);
        l->NewLabel("inner");
        if (step % 3 == 0) {
            box->Delete(l);
            deleted.push_back(l);
        }
        if (step % 100 == 99) {
            w->Delete(box);
            deleted.push_back(box);
            box = w->NewBox("b", false);
        }
    }
    done = true;
    reader.join();
    EXPECT_EQ(wrongIds.load(), 0);
    for (Node* d : deleted) {
        ASSERT_EQ(me.rootNode->FindId(d->id()), nullptr) << d->id();
        ASSERT_EQ(me.rootNode->FindId(d->children.at(0)->id()), nullptr) << d->id();
        ASSERT_EQ(d->FindId(d->children.at(0)->id()), d->children.at(0));
    }
}

}  // namespace
}  // namespace gui
