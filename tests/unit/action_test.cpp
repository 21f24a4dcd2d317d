/*
 * Pins down what plug-ins rely on in an Action record: the names of its two enumerations, the
 * fields newAction() copies from a node, and the descriptor check made before an entry point is
 * accepted. The tests are independent of each other; the one that needs nodes builds them under
 * the shared root.
 */
#include <gtest/gtest.h>

#include "gui/node.hpp"
#include "gui/toolkit/entry.hpp"
#include "tests/support/test_hooks.hpp"

namespace gui {
namespace {

TEST(ActionNames, EdgesOfBothEnumerations) {
    struct Row {
        std::int64_t value;
        std::string_view widget;
        std::string_view action;
    };
    // The same number is read as both enumerations. Action names end at 17 and widget names at 24,
    // so 18 is still a widget but no longer an action, while -1 and 25 are errors in both.
    const Row rows[] = {
        {-1, "WidgetType.String() Error", "ActionType.String() Error"},
        {0, "Unknown", "Add"},
        {14, "Textbox", "Unpad"},
        {17, "Separator", "Dump"},
        {18, "Image", "ActionType.String() Error"},
        {19, "Area", "ActionType.String() Error"},
        {22, "Color", "ActionType.String() Error"},
        {24, "Stdout", "ActionType.String() Error"},
        {25, "WidgetType.String() Error", "ActionType.String() Error"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.value);
        EXPECT_EQ(String(static_cast<WidgetType>(r.value)), r.widget);
        EXPECT_EQ(String(static_cast<ActionType>(r.value)), r.action);
    }
}

TEST(NewAction, WithoutNodeOnlyTheKindIsSet) {
    const Action a = newAction(nullptr, ActionType::Show);
    EXPECT_EQ(a.ActionType, ActionType::Show);
    EXPECT_EQ(a.WidgetType, WidgetType::Unknown);
    EXPECT_EQ(a.WidgetId, 0);
    EXPECT_EQ(a.ParentId, 0);
    EXPECT_TRUE(a.Text.empty() && a.Name.empty() && a.S.empty());
    EXPECT_FALSE(a.B || a.Margin || a.Expand || a.Password);
    EXPECT_EQ(a.I + a.X + a.Y + a.W + a.H + a.AtW + a.AtH, 0);
    EXPECT_FALSE(a.A.has_value());
}

TEST(NewAction, CopiesTheSnapshotButNeverTheGridSize) {
    Node* w = me.rootNode->NewWindow("main");
    // The 2 and 3 given here must not show up as W and H in the grid's record, checked below.
    Node* g = w->NewGrid("grid", 2, 3);
    Node* s = g->NewSlider("s", 1, 10);
    s->Set(std::int64_t{4});
    Node* pw = g->NewPasswordEntry("key");

    const Action window = newAction(w, ActionType::Add);
    EXPECT_EQ(window.ParentId, 0);  // the root's id
    EXPECT_EQ(window.WidgetType, WidgetType::Window);

    const Action grid = newAction(g, ActionType::Add);
    EXPECT_EQ(grid.W, 0);
    EXPECT_EQ(grid.H, 0);

    // A slider's range travels in X and Y (1 and 10) and its value in I (4). As the grid's first
    // child it sits in cell 1, 1. Setting the value leaves Text equal to the name.
    const Action slider = newAction(s, ActionType::Set);
    EXPECT_EQ(slider.WidgetId, s->id());
    EXPECT_EQ(slider.ParentId, g->id());
    EXPECT_EQ(slider.X, 1);
    EXPECT_EQ(slider.Y, 10);
    EXPECT_EQ(slider.I, 4);
    EXPECT_EQ(slider.AtW, 1);
    EXPECT_EQ(slider.AtH, 1);
    EXPECT_EQ(slider.Name, "s");
    EXPECT_EQ(slider.Text, "s");

    EXPECT_TRUE(newAction(pw, ActionType::Add).Password);
    EXPECT_FALSE(newAction(s, ActionType::Add).Password);
}

TEST(EntryDescriptor, LoaderRefusesAnyMismatch) {
    struct Row {
        const char* what;
        EntryHeader header;
        const char* expected;
        bool matches;
    };
    // Each refused row changes one field of the matching row, so a failure points at that field. A
    // valid signature that belongs to the other entry point is refused too, and a null one must
    // give false like any mismatch.
    const Row rows[] = {
        {"right", {abiVersion, sizeof(Action), callbackSignature}, callbackSignature, true},
        {"other version", {abiVersion + 1, sizeof(Action), callbackSignature}, callbackSignature, false},
        {"other Action size", {abiVersion, sizeof(Action) + 8, callbackSignature}, callbackSignature, false},
        {"other signature", {abiVersion, sizeof(Action), pluginChannelSignature}, callbackSignature, false},
        {"no signature", {abiVersion, sizeof(Action), nullptr}, callbackSignature, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(entryMatches(r.header, r.expected), r.matches);
    }
}

}  // namespace
}  // namespace gui
