// The text-console toolkit's mirror of the tree after each kind of record.
#include <gtest/gtest.h>

#include "konsel_records.hpp"
#include "tree.hpp"

namespace konsel {
namespace {

using gui::ActionType;
using gui::WidgetType;
using test::add;
using test::record;

// Feeds action records to a console Tree and reads the resulting widgets, child lists, window
// order and log text back. SetUp passes the records of test::startTree through tree.apply, so a
// test begins with window 3 in front and hangs its own widgets under it. Records go in through
// apply(), at() and kids() look at the outcome, and some tests also check the Applied value that
// apply() returns. The tree is a member of the fixture, which gtest builds anew for each test, so
// nothing carries over between them.
class KonselTree : public ::testing::Test {
protected:
    void SetUp() override {
        test::startTree([this](const gui::Action& a) { tree.apply(a); });
    }
    const Widget& at(Id id) {
        const Widget* w = tree.find(id);
        EXPECT_NE(w, nullptr) << "no widget " << id;
        // EXPECT_NE records the failure but does not stop the test, so a missing id yields this
        // default Widget instead of a null dereference. It is static because the function returns
        // a reference.
        static const Widget none;
        return w == nullptr ? none : *w;
    }
    std::vector<Id> kids(Id id) {
        // Copied into a vector so that a test can compare with a literal list; the comparison
        // covers the order of the children as well as their ids.
        const auto list = tree.children(at(id));
        return {list.begin(), list.end()};
    }
    Tree tree;
};

TEST_F(KonselTree, EachRecordKindChangesTheMirror) {
    tree.apply(add(WidgetType::Box, 4, 3, "box"));
    tree.apply(add(WidgetType::Dropdown, 5, 4, "drop"));
    tree.apply(add(WidgetType::Label, 6, 4, "label"));
    struct Case {
        const char* what;
        gui::Action rec;
        // A plain function pointer, so the check in a row must be a lambda without captures.
        bool (*holds)(const Widget&);
    };
    // Text and S get the same string, while type, parent and name repeat what widget 5 was added
    // with, so the text is the new content of the record.
    auto withText = [](gui::Action a, const char* text) {
        a.Text = text;
        a.S = text;
        a.WidgetType = WidgetType::Dropdown;
        a.ParentId = 4;
        a.Name = "drop";
        return a;
    };
    auto flag = [](gui::Action a, bool gui::Action::*field) {
        a.*field = true;
        return a;
    };
    // The rows run in this order on the same widget 5 and build on each other. Three AddText
    // records leave alpha, beta, beta, so the SetText row still expects three choices: gamma
    // becomes the text without joining the list. Likewise Unpad has something to end because the
    // rows before it set pad and expand.
    const Case cases[] = {
        {"AddText offers a choice without picking it", withText(record(ActionType::AddText, 5), "alpha"),
         [](const Widget& w) { return w.choices.size() == 1 && w.S.empty(); }},
        {"a second AddText", withText(record(ActionType::AddText, 5), "beta"),
         [](const Widget& w) { return w.choices.size() == 2 && w.choices[1] == "beta" && w.S.empty(); }},
        {"a repeated choice is kept", withText(record(ActionType::AddText, 5), "beta"),
         [](const Widget& w) { return w.choices.size() == 3 && w.choices[2] == "beta"; }},
        {"SetText sets text and S", withText(record(ActionType::SetText, 5), "gamma"),
         [](const Widget& w) { return w.text == "gamma" && w.S == "gamma" && w.choices.size() == 3; }},
        {"Hide", record(ActionType::Hide, 5), [](const Widget& w) { return !w.shown; }},
        {"Show", record(ActionType::Show, 5), [](const Widget& w) { return w.shown; }},
        {"Disable", record(ActionType::Disable, 5), [](const Widget& w) { return !w.enabled; }},
        {"Enable", record(ActionType::Enable, 5), [](const Widget& w) { return w.enabled; }},
        {"Margin", record(ActionType::Margin, 5), [](const Widget& w) { return w.margin; }},
        {"Unmargin", record(ActionType::Unmargin, 5), [](const Widget& w) { return !w.margin; }},
        {"Pad", record(ActionType::Pad, 5), [](const Widget& w) { return w.pad && !w.expand; }},
        {"Pad with Expand", flag(record(ActionType::Pad, 5), &gui::Action::Expand),
         [](const Widget& w) { return w.pad && w.expand; }},
        {"Unpad ends both", record(ActionType::Unpad, 5),
         [](const Widget& w) { return !w.pad && !w.expand; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Applied a = tree.apply(c.rec);
        // Each kind of record in the table must also ask for a redraw.
        EXPECT_TRUE(a.redraw);
        EXPECT_TRUE(c.holds(at(5)));
    }
}

TEST_F(KonselTree, SetCarriesEveryValueField) {
    tree.apply(add(WidgetType::Slider, 4, 3, "slider"));
    // Same id, parent and name as the slider just added, turned into a Set. The three numbers
    // differ, so a value landing in the wrong field would show.
    gui::Action set = add(WidgetType::Slider, 4, 3, "slider");
    set.ActionType = ActionType::Set;
    set.I = 42;
    set.X = 1;
    set.Y = 99;
    tree.apply(set);
    EXPECT_EQ(at(4).I, 42);
    EXPECT_EQ(at(4).X, 1);
    EXPECT_EQ(at(4).Y, 99);
}

TEST_F(KonselTree, DeleteRemovesTheSubtreeAndMoveReparents) {
    tree.apply(add(WidgetType::Box, 4, 3, "outer"));
    tree.apply(add(WidgetType::Box, 5, 4, "inner"));
    tree.apply(add(WidgetType::Label, 6, 5, "deep"));
    tree.apply(add(WidgetType::Label, 7, 3, "moved"));

    // ParentId carries the new parent: 7 leaves window 3 and goes under 5, which sits inside 4.
    gui::Action move = add(WidgetType::Label, 7, 5, "moved");
    move.ActionType = ActionType::Move;
    tree.apply(move);
    EXPECT_EQ(at(7).parent, 5);
    // The moved widget comes after the child that was already there.
    EXPECT_EQ(kids(5), (std::vector<Id>{6, 7}));
    EXPECT_EQ(kids(3), (std::vector<Id>{4}));

    // Widget 7 goes with 4 because of the move; under its first parent, 3, it would have survived.
    tree.apply(record(ActionType::Delete, 4));
    EXPECT_EQ(tree.find(4), nullptr);
    EXPECT_EQ(tree.find(6), nullptr);
    EXPECT_EQ(tree.find(7), nullptr);
    EXPECT_TRUE(kids(3).empty());
}

TEST_F(KonselTree, ChildBeforeItsParentHangsUnderItWhenItComes) {
    // Parent 8 does not exist yet. The tree has to keep 9 until the Box with that id arrives, and
    // then link the two without a further record for 9.
    tree.apply(add(WidgetType::Label, 9, 8, "early"));
    tree.apply(add(WidgetType::Box, 8, 3, "late"));
    EXPECT_EQ(kids(8), (std::vector<Id>{9}));
    EXPECT_TRUE(at(9).attached);
}

TEST_F(KonselTree, ALinkThatWouldCloseACycleIsRefused) {
    tree.apply(add(WidgetType::Box, 4, 3, "a"));
    tree.apply(add(WidgetType::Box, 5, 4, "b"));
    // 5 is already a child of 4, so putting 4 under 5 would give 4, 5, 4 and so on without end.
    gui::Action loop = add(WidgetType::Box, 4, 5, "a");
    loop.ActionType = ActionType::Move;
    tree.apply(loop);
    // The refused widget does not fall back to its former place: it is still found by id but is
    // detached, which leaves window 3 without children.
    EXPECT_FALSE(at(4).attached);
    EXPECT_TRUE(kids(3).empty());
}

TEST_F(KonselTree, NewWindowsComeToTheFrontAndHidingOneShowsTheLast) {
    EXPECT_EQ(tree.currentWindow(), 3);
    tree.apply(add(WidgetType::Window, 10, 0, "second"));
    EXPECT_EQ(tree.currentWindow(), 10);
    EXPECT_EQ(tree.windows(), (std::vector<Id>{3, 10}));
    // A hidden window leaves the windows() list, and the last one remaining becomes current; Show
    // brings 10 back to the front.
    tree.apply(record(ActionType::Hide, 10));
    EXPECT_EQ(tree.currentWindow(), 3);
    EXPECT_EQ(tree.windows(), (std::vector<Id>{3}));
    tree.apply(record(ActionType::Show, 10));
    EXPECT_EQ(tree.currentWindow(), 10);
    tree.closeWindow(10);
    EXPECT_EQ(tree.currentWindow(), 3);
    tree.apply(record(ActionType::Delete, 3));
    // Window 10 was closed and 3 is now deleted, so none is left, which currentWindow() reports as
    // 0.
    EXPECT_EQ(tree.currentWindow(), 0);
}

TEST_F(KonselTree, InitToolkitStartsAgainAndCloseToolkitIsNoted) {
    tree.apply(record(ActionType::CloseToolkit, 0));
    EXPECT_TRUE(tree.closed());
    tree.apply(record(ActionType::InitToolkit, 0));
    EXPECT_FALSE(tree.closed());
    // InitToolkit drops the widgets that SetUp put in as well as the closed mark.
    EXPECT_EQ(tree.size(), 0U);
    EXPECT_EQ(tree.currentWindow(), 0);
}

TEST_F(KonselTree, FlagRecordsAndEventsChangeNothing) {
    // A Set whose widget type is Flag concerns a flag, though its id is 0 like that of an existing
    // widget. Its S must not end up in that widget, which the last check confirms.
    gui::Action flagSet = record(ActionType::Set, 0);
    flagSet.WidgetType = WidgetType::Flag;
    flagSet.S = "Node";
    flagSet.B = true;
    for (const auto& rec : {flagSet, record(ActionType::UserQuit, 3), record(ActionType::Get, 3)}) {
        EXPECT_FALSE(tree.apply(rec).redraw);
    }
    EXPECT_EQ(at(0).S, "");
}

TEST_F(KonselTree, DumpDescribesTheWidgetWithAPasswordMasked) {
    gui::Action secret = add(WidgetType::Textbox, 4, 3, "password entry");
    secret.X = 1;
    secret.Password = true;
    tree.apply(secret);
    // The same record is sent again as SetText, still with Password set, so the dump has a value
    // to hide.
    secret.ActionType = ActionType::SetText;
    secret.Text = "hunter2";
    secret.S = "hunter2";
    tree.apply(secret);
    const Applied a = tree.apply(record(ActionType::Dump, 4));
    ASSERT_TRUE(a.log.has_value());
    EXPECT_NE(a.log->find("password entry"), std::string::npos);
    // One star for each of the seven characters of the text.
    EXPECT_NE(a.log->find("S=*******"), std::string::npos);
    EXPECT_EQ(a.log->find("hunter2"), std::string::npos);
    // No widget 99 exists, yet Dump still has to answer with a log text.
    EXPECT_TRUE(tree.apply(record(ActionType::Dump, 99)).log.has_value());
}

TEST_F(KonselTree, AReplayedDropdownKeepsItsLastChoice) {
    gui::Action drop = add(WidgetType::Dropdown, 4, 3, "drop");
    // The Add record already carries a value in S, as in a replay to a toolkit that joins late.
    // That value must become a choice, although no AddText came with it.
    drop.S = "gamma";
    tree.apply(drop);
    EXPECT_EQ(at(4).choices, (std::vector<std::string>{"gamma"}));
}

}  // namespace
}  // namespace konsel
