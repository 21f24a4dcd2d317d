/*
 * Checks what each widget constructor on a node sets up: the node's fields, its place in the tree,
 * its default callback and the Add record sent to plug-ins. Most tests hang their widgets under a
 * fresh window below me.rootNode. Those that look at records first register a RecordingPlugin and
 * wait for a record count before reading, since counts and positions include the start-up replay.
 * Log output is compared line by line through linesOf, while fatal paths run as death tests.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "gui/event_loop.hpp"
#include "gui/log/log.hpp"
#include "gui/node.hpp"
#include "tests/support/recording_plugin.hpp"
#include "tests/support/test_hooks.hpp"

namespace gui {
namespace {

using ::testing::ElementsAre;
using testing::RecordingPlugin;

using testing::linesOf;

// The records a plug-in got after the replay of the three start-up nodes.
std::vector<Action> afterReplay(const RecordingPlugin& r, std::size_t n) {
    // The first four records are the init and one Add for each start-up node, so n counts only
    // what the test itself caused.
    EXPECT_TRUE(r.waitFor(4 + n));
    auto all = r.records();
    return {all.begin() + 4, all.end()};
}

TEST(Constructors, EachAnnouncesItsKindAndFields) {
    auto& r = RecordingPlugin::add("rec");
    Node* w = me.rootNode->NewWindow("win");
    // Holds one constructor call and the record it should give; make is a function so that nothing
    // is built until the loop reaches the row.
    struct Row {
        const char* what;
        std::function<Node*()> make;
        WidgetType kind;
        std::int64_t x, y;
        bool b, password, hasCallback;
    };
    // Bounds travel in X and Y: the slider's 1 and 10, the spinner's -1 and 100. A one-line entry
    // is a Textbox with X = 1, and a password entry also sets Password.
    const Row rows[] = {
        {"box", [&] { return w->NewBox("bx", true); }, WidgetType::Box, 0, 0, true, false, false},
        {"vbox", [&] { return w->NewBox("vb", false); }, WidgetType::Box, 0, 0, false, false, false},
        {"button", [&] { return w->NewButton("bt", [] {}); }, WidgetType::Button, 0, 0, false, false, true},
        {"checkbox", [&] { return w->NewCheckbox("cb"); }, WidgetType::Checkbox, 0, 0, false, false, false},
        {"label", [&] { return w->NewLabel("lb"); }, WidgetType::Label, 0, 0, false, false, false},
        {"dropdown", [&] { return w->NewDropdown("dd"); }, WidgetType::Dropdown, 0, 0, false, false, false},
        {"combobox", [&] { return w->NewCombobox("co"); }, WidgetType::Combobox, 0, 0, false, false, false},
        {"textbox", [&] { return w->NewTextbox("tb"); }, WidgetType::Textbox, 0, 0, false, false, true},
        {"entry line", [&] { return w->NewEntryLine("el"); }, WidgetType::Textbox, 1, 0, false, false, true},
        {"password", [&] { return w->NewPasswordEntry("pw"); }, WidgetType::Textbox, 1, 0, false, true, true},
        {"slider", [&] { return w->NewSlider("sl", 1, 10); }, WidgetType::Slider, 1, 10, false, false, true},
        {"spinner", [&] { return w->NewSpinner("At X:", -1, 100); }, WidgetType::Spinner, -1, 100, false,
         false, true},
        {"image", [&] { return w->NewImage("im"); }, WidgetType::Image, 0, 0, false, false, false},
    };
    std::size_t expected = 4 + 1;  // init, replay of three, the window
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Node* n = row.make();
        ++expected;
        // Waiting for the exact running count makes back() the record of this row's widget; the
        // first row waits for 6. A constructor that sent more than one record would break the
        // count for the rows after it.
        ASSERT_TRUE(r.waitFor(expected));
        const Action a = r.records().back();
        EXPECT_EQ(a.ActionType, ActionType::Add);
        EXPECT_EQ(a.WidgetId, n->id());
        EXPECT_EQ(a.ParentId, w->id());
        EXPECT_EQ(a.WidgetType, row.kind);
        EXPECT_EQ(a.Name, n->Name());
        EXPECT_EQ(a.Text, n->Name());
        EXPECT_EQ(a.X, row.x);
        EXPECT_EQ(a.Y, row.y);
        EXPECT_EQ(a.B, row.b);
        EXPECT_EQ(a.Password, row.password);
        EXPECT_EQ(a.W, 0);
        EXPECT_EQ(a.H, 0);
        EXPECT_EQ(static_cast<bool>(n->Custom), row.hasCallback);
    }
}

TEST(Constructors, WindowEndsTheProgramByDefault) {
    Node* w = me.rootNode->NewWindow("main");
    ASSERT_TRUE(w->Custom);
    EXPECT_NE(w->Custom.target<void (*)()>(), nullptr);
    // target() gives a pointer only when the stored callable has exactly this type, so wrapping
    // StandardExit in a lambda would fail here even if it behaved the same.
    EXPECT_EQ(*w->Custom.target<void (*)()>(), &StandardExit);
    logInfo = true;
    EXPECT_THAT(linesOf([] { me.rootNode->NewWindow("second"); }),
                ElementsAre("brel/gui NewWindow() second"));
}

TEST(Constructors, GroupReturnsItsVerticalBox) {
    auto& r = RecordingPlugin::add("rec");
    Node* w = me.rootNode->NewWindow("w");
    Node* box = w->NewGroup("Show");
    Node* check = box->NewCheckbox("c");
    Node* group = box->Parent();
    EXPECT_EQ(box->Name(), "defaultGroupBox");
    EXPECT_EQ(box->WidgetType(), WidgetType::Box);
    EXPECT_FALSE(box->B);
    EXPECT_EQ(group->Name(), "Show");
    EXPECT_EQ(group->WidgetType(), WidgetType::Group);
    // Consecutive ids show that the group is created first and its box straight after, with no
    // other node between them.
    EXPECT_EQ(box->id(), group->id() + 1);
    EXPECT_EQ(check->Parent()->Parent(), group);
    // Four records follow the replay: window, group, box and checkbox, so index 1 is the group and
    // index 2 its box.
    const auto got = afterReplay(r, 4);
    EXPECT_EQ(got[1].WidgetId, group->id());  // the group's Add before its box's
    EXPECT_EQ(got[2].WidgetId, box->id());
}

TEST(Constructors, TabReturnsItsHorizontalBox) {
    Node* w = me.rootNode->NewWindow("w");
    Node* box = w->NewTab("Zones");
    EXPECT_EQ(box->Name(), "Zones box");
    EXPECT_EQ(box->Text, "Zones box");
    EXPECT_TRUE(box->B);
    EXPECT_EQ(box->Parent()->Name(), "Zones");
    EXPECT_EQ(box->Parent()->WidgetType(), WidgetType::Tab);
    EXPECT_EQ(box->Parent()->Parent(), w);
}

TEST(Constructors, TabAskedBelowAWindowClimbsToIt) {
    Node* w = me.rootNode->NewWindow("w");
    Node* first = w->NewTab("one");
    Node* second = nullptr;
    // NewTab handed back the box inside the tab, so the climb takes two steps, box 5 to tab 4 to
    // window 3, and logs a pair of lines for each.
    const auto lines = linesOf([&] { second = first->NewTab("two"); });
    EXPECT_THAT(
        lines,
        ElementsAre(
            "brel/gui NewTab() is being requested on something that isn't a Window. node = node(5 Box one "
            "box)",
            "brel/gui NewTab() parent = node(4 Tab one)",
            "brel/gui NewTab() is being requested on something that isn't a Window. node = node(4 Tab one)",
            "brel/gui NewTab() parent = node(3 Window w)"));
    EXPECT_EQ(second->Parent()->Parent(), w);
    // Only the two tabs are children of the window; their boxes sit one level lower.
    EXPECT_EQ(w->children.size(), 2u);
}

TEST(ConstructorsDeathTest, TabWithNoWindowAboveEndsWithStatusTwo) {
    // noexcept: as in a program, nothing above catches the error.
    EXPECT_EXIT([]() noexcept { me.rootNode->NewBox("loose", true)->NewTab("t"); }(),
                ::testing::ExitedWithCode(2),
                "NewTab\\(\\) TODO: make or find a window here.*"
                "fatal error: NewTab\\(\\) did not get passed a window.*raised at:.*NewTab");
    // The root has no parent to climb to, so it fails at once with a message of its own, unlike
    // the loose box above, which has one.
    EXPECT_EXIT([]() noexcept { me.rootNode->NewTab("t"); }(), ::testing::ExitedWithCode(2),
                "NewTab\\(\\) TODO: make a window here.*fatal error: NewTab did not get passed a window");
}

TEST(Constructors, DefaultCallbacksNameTheirWidget) {
    Node* w = me.rootNode->NewWindow("w");
    Node* t = w->NewTextbox("notes");
    Node* e = w->NewEntryLine("line");
    Node* s = w->NewSlider("volume", 0, 9);
    Node* p = w->NewSpinner("count", 0, 9);
    debugGui = true;
    debugChange = true;
    // The widgets are built before the capture starts, so only the callbacks' lines are compared.
    // The entry line reports itself as NewTextbox, just as the text box does.
    EXPECT_THAT(linesOf([&] {
                    t->Custom();
                    e->Custom();
                    s->Custom();
                    p->Custom();
                }),
                ElementsAre("brel/gui NewTextbox changed = notes", "brel/gui NewTextbox changed = line",
                            "brel/gui even newer clicker() name in NewSlider name = volume",
                            "brel/gui default NewSpinner() change count"));
}

TEST(Constructors, WithoutPlugInTheTreeStillGrows) {
    Node* w = me.rootNode->NewWindow("w");
    w->NewDropdown("d");
    // A null callback is accepted, and the button still joins the tree and the replay.
    w->NewButton("b", nullptr);
    EXPECT_EQ(w->children.size(), 2u);
    auto& r = RecordingPlugin::add("late");
    // Seven records are the init, three start-up nodes, window, dropdown and button, replayed in
    // creation order; hence the window at index 4 and the button at 6.
    ASSERT_TRUE(r.waitFor(7));
    EXPECT_EQ(r.records()[4].WidgetId, w->id());
    EXPECT_EQ(r.records()[6].Name, "b");
}

}  // namespace
}  // namespace gui
