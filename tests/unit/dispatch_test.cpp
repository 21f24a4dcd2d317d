/*
 * Checks which Action records a toolkit plug-in receives, both live as nodes change and replayed
 * when it loads after the tree was built. RecordingPlugin::add loads a plug-in that keeps what it
 * is sent; a test waits for an expected number of records and then compares them. The numbers rest
 * on a fresh start: root, flag and stdout hold the ids 0, 1 and 2, so a new plug-in gets
 * InitToolkit and these three Adds before any window, and the first window has id 3.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "gui/log/log.hpp"
#include "gui/node.hpp"
#include "gui/plugin.hpp"
#include "tests/support/recording_plugin.hpp"
#include "tests/support/test_hooks.hpp"

namespace gui {
namespace {

using namespace std::chrono_literals;
using testing::RecordingPlugin;

std::vector<std::int64_t> ids(const std::vector<Action>& records) {
    std::vector<std::int64_t> out;
    for (const Action& a : records) {
        out.push_back(a.WidgetId);
    }
    return out;
}

TEST(SendAction, WithoutPlugInReturnsAtOnce) {
    me.rootNode->NewWindow("w")->NewLabel("l")->SetText("x");
    EXPECT_TRUE(testing::pauses().empty());
}

TEST(SendAction, EachPlugInInLoadOrderWithAPauseAfterEachSend) {
    auto& first = RecordingPlugin::add("first");
    auto& second = RecordingPlugin::add("second");
    testing::setSendPause(0.02);
    // Counts the pauses made so far, so that only those from NewWindow are compared: one of 0.02
    // s, or 20 ms, for each of the two plug-ins.
    const auto before = testing::pauses().size();
    me.rootNode->NewWindow("w");
    const auto all = testing::pauses();
    EXPECT_EQ(std::vector(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()),
              (std::vector<std::chrono::milliseconds>{20ms, 20ms}));
    // Five records: InitToolkit, the three built-in nodes and the window.
    ASSERT_TRUE(first.waitFor(5));
    ASSERT_TRUE(second.waitFor(5));
    EXPECT_EQ(first.records().back().Name, "w");
    EXPECT_EQ(second.records().back().Name, "w");
}

TEST(Replay, InitThenTheTreeParentsFirst) {
    Node* w = me.rootNode->NewWindow("w");
    Node* box = w->NewBox("box", true);
    Node* button = box->NewButton("b", nullptr);
    auto& r = RecordingPlugin::add("late");
    // Seven records: InitToolkit, the three built-in nodes, then window, box and button.
    ASSERT_TRUE(r.waitFor(7));
    const auto got = r.records();
    ASSERT_EQ(got.size(), 7u);
    EXPECT_EQ(got[0].ActionType, ActionType::InitToolkit);
    EXPECT_EQ(got[0].WidgetId + got[0].ParentId, 0);
    EXPECT_TRUE(got[0].Name.empty());
    const std::vector<Action> replay(got.begin() + 1, got.end());
    // Each parent comes before its children, so a toolkit already knows the parent when a node
    // arrives.
    EXPECT_EQ(ids(replay), (std::vector<std::int64_t>{0, 1, 2, w->id(), box->id(), button->id()}));
    for (const Action& a : replay) {
        EXPECT_EQ(a.ActionType, ActionType::Add);
    }
    EXPECT_EQ(replay[0].WidgetType, WidgetType::Root);
    EXPECT_EQ(replay[0].ParentId, 0);
    EXPECT_EQ(replay[1].WidgetType, WidgetType::Flag);
    EXPECT_EQ(replay[2].WidgetType, WidgetType::Stdout);
    EXPECT_EQ(replay[3].ParentId, 0);
    EXPECT_EQ(replay[4].ParentId, w->id());
    EXPECT_TRUE(replay[4].B);
    EXPECT_EQ(replay[5].ParentId, box->id());
}

TEST(Replay, CarriesCurrentValues) {
    Node* w = me.rootNode->NewWindow("w");
    Node* grid = w->NewGrid("g", 2, 2);
    grid->NewLabel("a");
    Node* s = grid->NewSpinner("s", -1, 100);
    s->Set(42);
    Node* d = grid->NewDropdown("d");
    d->AddText("one");
    d->AddText("two");
    Node* key = grid->NewPasswordEntry("key");
    key->SetText("secret");
    auto& r = RecordingPlugin::add("late");
    // One InitToolkit and nine Adds, in this order: root, flag, stdout, window, grid, label,
    // spinner, dropdown, password entry. That puts the spinner at got[7].
    ASSERT_TRUE(r.waitFor(1 + 9));
    const auto got = r.records();
    ASSERT_EQ(got.size(), 10u);
    const Action& spin = got[7];
    EXPECT_EQ(spin.WidgetId, s->id());
    EXPECT_EQ(spin.I, 42);
    EXPECT_EQ(spin.X, -1);
    EXPECT_EQ(spin.Y, 100);
    // Grid positions count from 1: the label takes the first cell, so the spinner lands in column
    // 2 of row 1.
    EXPECT_EQ(spin.AtW, 2);
    EXPECT_EQ(spin.AtH, 1);
    EXPECT_EQ(got[5].W, 0);      // the grid's size never leaves the library
    EXPECT_EQ(got[8].S, "two");  // only the last choice lives in the node
    EXPECT_TRUE(got[9].Password);
    EXPECT_EQ(got[9].S, "secret");
}

// The records a late toolkit gets after a node's Add, for the look changes
// made before it was loaded: only what differs from a new widget, the last
// setting of each, in one order.
TEST(Replay, RepeatsTheLastLookAfterEachAdd) {
    using T = ActionType;
    // Expand() is sent as a Pad action with the expand flag set, so type and flag together tell
    // the two apart.
    struct Kind {
        T type;
        bool expand;
        bool operator==(const Kind&) const = default;
    };
    struct Row {
        const char* name;
        std::vector<Kind> live;  // sent to the node before the toolkit loads
        std::vector<Kind> replayed;
    };
    // Show and Enable match a new widget and are not repeated, but Unmargin and Unpad are. Hide
    // comes before Disable and Margin before Pad whatever the live order was: Disable then Hide
    // replays as Hide, Disable. Pad and Expand can both be in force, and one Unpad ends both.
    const Row rows[] = {
        {"nothing", {}, {}},
        {"shown and enabled are a new widget's look", {{T::Show, false}, {T::Enable, false}}, {}},
        {"hidden and disabled",
         {{T::Disable, false}, {T::Hide, false}},
         {{T::Hide, false}, {T::Disable, false}}},
        {"the last of each pair counts",
         {{T::Hide, false}, {T::Show, false}, {T::Enable, false}, {T::Disable, false}},
         {{T::Disable, false}}},
        {"margin and pad", {{T::Pad, false}, {T::Margin, false}}, {{T::Margin, false}, {T::Pad, false}}},
        {"an undone margin and pad stay undone",
         {{T::Margin, false}, {T::Unmargin, false}, {T::Pad, false}, {T::Unpad, false}},
         {{T::Unmargin, false}, {T::Unpad, false}}},
        {"expand is kept beside pad", {{T::Pad, true}}, {{T::Pad, true}}},
        {"expand and pad", {{T::Pad, false}, {T::Pad, true}}, {{T::Pad, false}, {T::Pad, true}}},
        {"unpad ends expand too", {{T::Pad, true}, {T::Unpad, false}}, {{T::Unpad, false}}},
        {"expand after unpad", {{T::Unpad, false}, {T::Pad, true}}, {{T::Unpad, false}, {T::Pad, true}}},
    };
    const std::map<T, Node* (Node::*)()> ops = {
        {T::Show, &Node::Show},       {T::Hide, &Node::Hide},     {T::Enable, &Node::Enable},
        {T::Disable, &Node::Disable}, {T::Margin, &Node::Margin}, {T::Unmargin, &Node::Unmargin},
        {T::Pad, &Node::Pad},         {T::Unpad, &Node::Unpad},
    };
    // One button per row in one tree, then one late toolkit.
    Node* w = me.rootNode->NewWindow("w");
    std::vector<Node*> buttons;
    for (const Row& row : rows) {
        Node* b = w->NewButton(row.name, nullptr);
        // The text is set after the Add and gets no record of its own in the replay; it shows in
        // the S of the look records.
        b->SetText("pressed");
        buttons.push_back(b);
        // Expand has no entry in ops because it shares the Pad type, so the flag is looked at
        // first.
        for (const Kind& k : row.live) {
            (b->*(k.expand ? &Node::Expand : ops.at(k.type)))();
        }
    }
    // InitToolkit, then root, flag, stdout and window, then one Add per button; the loop below
    // adds the look records.
    std::size_t want = 1 + 4 + std::size(rows);
    for (const Row& row : rows) {
        want += row.replayed.size();
    }
    auto& r = RecordingPlugin::add("late");
    ASSERT_TRUE(r.waitFor(want));
    const auto got = r.records();
    ASSERT_EQ(got.size(), want);
    std::size_t i = 5;  // after init, root, flag, stdout and the window
    for (std::size_t row = 0; row < std::size(rows); ++row) {
        SCOPED_TRACE(rows[row].name);
        ASSERT_EQ(got[i].ActionType, T::Add);
        ASSERT_EQ(got[i].WidgetId, buttons[row]->id());
        std::vector<Kind> replayed;
        // Steps past the button's Add and collects up to the next Add, which leaves i at the start
        // of the next row.
        for (++i; i < got.size() && got[i].ActionType != T::Add; ++i) {
            EXPECT_EQ(got[i].WidgetId, buttons[row]->id());
            EXPECT_EQ(got[i].S, "pressed");  // each a snapshot of the node, like a live one
            EXPECT_EQ(got[i].ParentId, w->id());
            replayed.push_back({got[i].ActionType, got[i].Expand});
        }
        EXPECT_EQ(replayed, rows[row].replayed);
    }
}

TEST(Replay, LogsEachNodeUnderLogNow) {
    me.rootNode->NewWindow("w");
    ::testing::internal::CaptureStderr();
    auto& r = RecordingPlugin::add("late");
    ASSERT_TRUE(r.waitFor(5));
    const auto lines = testing::stderrLines(::testing::internal::GetCapturedStderr());
    // ElementsAre wants exactly these four lines, so InitToolkit must log nothing. They appear
    // although this test does not turn logInfo on.
    EXPECT_THAT(lines, ::testing::ElementsAre(
                           "brel/gui redo() late 0 Root guiBinaryTree", "brel/gui redo() late 1 Flag flag",
                           "brel/gui redo() late 2 Stdout stdout", "brel/gui redo() late 3 Window w"));
}

TEST(LatePlugIn, GetsEveryLaterRecordAfterTheFirstPlugIns) {
    auto& first = RecordingPlugin::add("first");
    me.rootNode->NewWindow("before");
    auto& second = RecordingPlugin::add("second");
    Node* after = me.rootNode->NewWindow("after");
    after->SetText("changed");
    ASSERT_TRUE(first.waitFor(7));
    ASSERT_TRUE(second.waitFor(7));
    const auto a = first.records();
    const auto b = second.records();
    // Skipping InitToolkit and the three built-in nodes leaves the first window's Add, then the
    // Add and SetText of the second. The late plug-in ends with the same three, the first of them
    // coming from its replay.
    EXPECT_EQ(ids({a.begin() + 4, a.end()}), (std::vector<std::int64_t>{3, 4, 4}));
    EXPECT_EQ(ids({b.begin() + 1, b.end()}), (std::vector<std::int64_t>{0, 1, 2, 3, 4, 4}));
    EXPECT_EQ(b.back().ActionType, ActionType::SetText);
}

TEST(PlugInWithoutQueue, IsAskedAgainBeforeEachSendAndNeverWaitedOn) {
    auto& r = RecordingPlugin::add("slow", /*withQueue=*/false);
    EXPECT_EQ(r.guiChan(), nullptr);  // never handed the event queue
    logInfo = true;
    ::testing::internal::CaptureStderr();
    me.rootNode->NewWindow("skipped");  // no queue yet: skipped, no wait
    const auto lines = testing::stderrLines(::testing::internal::GetCapturedStderr());
    EXPECT_THAT(lines, ::testing::Contains("brel/gui Action() retrieving the aplug.PluginChannel() slow"));
    EXPECT_THAT(lines, ::testing::Contains("brel/gui Action() no queue yet for plugin slow SKIPPING"));
    r.provideQueue();
    me.rootNode->NewWindow("sent");
    // Only one record is awaited: the window made while there was no queue is not kept for later
    // delivery.
    ASSERT_TRUE(r.waitFor(1));
    const auto got = r.records();
    ASSERT_EQ(got.size(), 1u);  // no InitToolkit, no replay
    EXPECT_EQ(got[0].Name, "sent");
    EXPECT_EQ(r.guiChan(), nullptr);
}

TEST(PlugInList, ListedInLoadOrder) {
    RecordingPlugin::add("a");
    RecordingPlugin::add("b");
    const auto list = allPlugins();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->name, "a");
    EXPECT_EQ(list[1]->name, "b");
    // A plug-in added without withQueue=false has its queue by the time it is listed.
    EXPECT_NE(list[0]->pluginChan, nullptr);
}

}  // namespace
}  // namespace gui
