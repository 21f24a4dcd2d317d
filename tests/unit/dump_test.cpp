/*
 * Checks the text that tree listings and node dumps write to the log, comparing whole lines,
 * spaces included. The start-up tree holds ids 0, 1 and 2, so the first node a test creates is 3
 * and the expected ids follow from creation order. Tests set the global log switches and the
 * listing depth directly and do not put them back themselves. The last listing test damages a
 * parent link on purpose and expects the process to end.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "gui/log/log.hpp"
#include "gui/node.hpp"
#include "tests/support/recording_plugin.hpp"
#include "tests/support/test_hooks.hpp"

namespace gui {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using testing::linesOf;

TEST(ListChildren, OutlineAfterStartUp) {
    SetWhere("brel/gui");
    EXPECT_THAT(linesOf([] { ListChildren(me.rootNode, true); }),
                ElementsAre("brel/gui    0 Root guiBinaryTree", "brel/gui      1 Flag flag",
                            "brel/gui      2 Stdout stdout"));
    // The depth is shared state that sets the indentation, so a listing has to bring it back to 0
    // or the next one would start indented.
    EXPECT_EQ(listChildrenDepth.load(), 0);
}

TEST(ListChildren, WithoutDumpOnlyTheDebugNodeLines) {
    EXPECT_THAT(linesOf([] { ListChildren(me.rootNode, false); }), IsEmpty());
    debugNode = true;
    // Each of the two leaves is reported twice, and only its second report has the
    // listChildrenParent line. That makes five lines per child.
    EXPECT_THAT(linesOf([] { ListChildren(me.rootNode, false); }),
                ElementsAre("brel/gui \t\t\tparent = 0", "brel/gui \t\t 1 has no children",
                            "brel/gui \t\t\tparent = 0", "brel/gui \t\t\tlistChildrenParent = 0",
                            "brel/gui \t\t 1 has no children", "brel/gui \t\t\tparent = 0",
                            "brel/gui \t\t 2 has no children", "brel/gui \t\t\tparent = 0",
                            "brel/gui \t\t\tlistChildrenParent = 0", "brel/gui \t\t 2 has no children"));
}

TEST(ListChildren, DeeperTreeIndentsByLevel) {
    Node* w = me.rootNode->NewWindow("w");
    w->NewBox("b", true)->NewLabel("l");
    // Indentation counts from the node the listing starts on, not from the root: window 3 is
    // printed at the level the root has in a full listing, and each level below adds two spaces.
    EXPECT_THAT(linesOf([&] { ListChildren(w, true); }),
                ElementsAre("brel/gui    3 Window w", "brel/gui      4 Box b", "brel/gui        5 Label l"));
}

TEST(ListChildren, StartedOnANodeMakesNoParentComparison) {
    Node* w = me.rootNode->NewWindow("w");
    Node* b = w->NewButton("b", nullptr);
    // A full listing runs first, with debugNode still off, so that a parent remembered from it
    // would show up below as a listChildrenParent line.
    ListChildren(me.rootNode, true);
    debugNode = true;
    const auto lines = linesOf([&] { ListChildren(b, true); });
    EXPECT_THAT(lines, ElementsAre("brel/gui    4 Button b", "brel/gui \t\t\tparent = 3",
                                   "brel/gui \t\t 4 has no children"));
}

TEST(ListChildrenDeathTest, BrokenParentLinkEndsWithStatusTwo) {
    // noexcept: as in a program, nothing above catches the error.
    EXPECT_EXIT(
        []() noexcept {
            Node* a = me.rootNode->NewWindow("a");
            Node* b = me.rootNode->NewWindow("b");
            Node* l = a->NewLabel("l");
            // The label stays in a's child list while its parent link names b. The walk reaches it
            // through a (id 3) and reads parent b (id 4), hence "3 != 4" in the expected text.
            l->parent = b;  // what the library never does
            ListChildren(me.rootNode, true);
        }(),
        ::testing::ExitedWithCode(2),
        "parent = 4 b\n.*listChildrenParent = 3 a\n.*3 != 4\n"
        ".*fatal error: parent.child does not match child.parent");
    EXPECT_EXIT(
        []() noexcept {
            Node* a = me.rootNode->NewWindow("a");
            // A null parent below the root is a different fault from a wrong one and ends with its
            // own message.
            a->NewLabel("l")->parent = nullptr;
            ListChildren(me.rootNode, true);
        }(),
        ::testing::ExitedWithCode(2), "fatal error: .*child has no parent");
}

TEST(DumpWidget, DescriptionAtTheCurrentDepth) {
    SetWhere("brel/gui");
    EXPECT_EQ(dumpWidget(me.rootNode, false), "0 Root guiBinaryTree");
    // The returned text is indented two spaces per level, so depth 2 gives four. The logged line
    // adds the same four after its usual prefix.
    listChildrenDepth = 2;
    std::string got;
    EXPECT_THAT(linesOf([&] { got = dumpWidget(me.rootNode, true); }),
                ElementsAre("brel/gui        0 Root guiBinaryTree"));
    EXPECT_EQ(got, "    0 Root guiBinaryTree");
    // A null node is reported in the log instead of being followed. The depth is still 2 here, yet
    // this message is not indented.
    EXPECT_THAT(linesOf([] { dumpWidget(nullptr, true); }), ElementsAre("brel/gui dumpWidget() node == nil"));
}

TEST(Dump, AllFieldsWhateverTheSwitchesAndOneRecord) {
    SetWhere("brel/gui");
    auto& r = testing::RecordingPlugin::add("rec");
    // Four records reach the plug-in before the test acts. Waiting for them makes the fifth one
    // the record sent by Dump.
    ASSERT_TRUE(r.waitFor(4));
    debugError = false;
    debugNow = false;
    logNow = false;
    logError = false;
    Node* root = me.rootNode;
    const auto lines = linesOf([&] { root->Dump(); });
    EXPECT_THAT(lines,
                ElementsAre("brel/gui    NODE DUMP START", "brel/gui    id           =  0",
                            "brel/gui    Name         =  guiBinaryTree", "brel/gui    (X,Y)        =  0 0",
                            "brel/gui    Next (W,H)   =  0 0", "brel/gui    parent       = nil",
                            "brel/gui    children     =  [node(1 Flag flag) node(2 Stdout stdout)]",
                            "brel/gui    NODE DUMP END"));
    ASSERT_TRUE(r.waitFor(5));
    // Id 0 is also the root's own id, so the empty name and the Unknown kind are what show that
    // the record carries no node data.
    const Action a = r.records().back();
    EXPECT_EQ(a.ActionType, ActionType::Dump);
    EXPECT_EQ(a.WidgetId, 0);
    EXPECT_EQ(a.WidgetType, WidgetType::Unknown);
    EXPECT_TRUE(a.Name.empty());
}

TEST(Dump, LeavesOutWhatTheNodeHasNot) {
    SetWhere("brel/gui");
    Node* w = me.rootNode->NewWindow("w");
    Node* l = w->NewLabel("l");
    const auto label = linesOf([&] { l->Dump(); });
    EXPECT_THAT(label, ElementsAre("brel/gui    NODE DUMP START", "brel/gui    id           =  4",
                                   "brel/gui    Name         =  l", "brel/gui    (X,Y)        =  0 0",
                                   "brel/gui    Next (W,H)   =  0 0", "brel/gui    parent.id    = 3",
                                   "brel/gui    NODE DUMP END"));
    // The emptied window still prints its children line, as [], while the label, which never had a
    // child, prints none.
    w->Delete(l);
    const auto window = linesOf([&] { w->Dump(); });
    EXPECT_THAT(window, ::testing::Contains("brel/gui    children     =  []"));
    // The test sets no callback, yet the window has a Custom value. It is printed as an address,
    // so only the start of the line can be compared.
    EXPECT_THAT(window, ::testing::Contains(::testing::StartsWith("brel/gui    Custom       =  0x")));
}

// The debug and log switches do not hold Dump back, but LOGOFF does.
TEST(Dump, LogoffSilencesIt) {
    LOGOFF = true;
    EXPECT_THAT(linesOf([] { me.rootNode->Dump(); }), IsEmpty());
}

}  // namespace
}  // namespace gui
