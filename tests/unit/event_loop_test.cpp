// User events: found by id, value stored by the node's kind, callback started
// on a task of its own; the loop never waits for a callback.
#include "gui/event_loop.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>
#include <latch>

#include "gui/locks_internal.hpp"
#include "gui/log/log.hpp"
#include "gui/node.hpp"
#include "tests/support/test_hooks.hpp"

namespace gui {
namespace {

using namespace std::chrono_literals;
using ::testing::Contains;

Action event(Node* n, ActionType kind = ActionType::User) {
    Action a;
    a.ActionType = kind;
    a.WidgetId = n != nullptr ? n->id : 0;
    return a;
}

// Lines on standard error until `done` is ready (or a time-out).
template <class T>
std::vector<std::string> linesUntil(std::future<T>& done, const std::function<void()>& act) {
    ::testing::internal::CaptureStderr();
    act();
    const bool ready = done.wait_for(10s) == std::future_status::ready;
    auto lines = testing::stderrLines(::testing::internal::GetCapturedStderr());
    EXPECT_TRUE(ready);
    return lines;
}

class EventLoop : public ::testing::Test {
protected:
    void SetUp() override { window = me.rootNode->NewWindow("w"); }
    Node* window = nullptr;
};

TEST_F(EventLoop, ButtonClickStartsItsCallback) {
    std::promise<void> ran;
    auto done = ran.get_future();
    Node* b = window->NewButton("b", [&] { ran.set_value(); });
    logInfo = true;
    const auto lines = linesUntil(done, [&] { me.guiChan->send(event(b)); });
    EXPECT_THAT(lines, Contains("brel/gui watchCallback() FOUND widget id = 4 b"));
    EXPECT_THAT(lines, Contains("brel/gui doUserEvent() node = 4 b button clicked"));
}

TEST_F(EventLoop, ValueIsStoredByTheNodesKindBeforeTheCallbackStarts) {
    struct Row {
        const char* what;
        std::function<Node*()> make;
        std::function<void(Action&)> fill;  // the record the plug-in sends
        std::function<std::string(Node*)> seen;  // what the callback reads
        std::string want;
    };
    const Row rows[] = {
        {"check box", [&] { return window->NewCheckbox("c"); }, [](Action& a) { a.B = true; },
         [](Node* n) { return logfmt::join(n->Checked()); }, "true"},
        {"entry line", [&] { return window->NewEntryLine("e"); }, [](Action& a) { a.S = "abc"; },
         [](Node* n) { return n->GetText(); }, "abc"},
        {"drop-down", [&] { return window->NewDropdown("d"); }, [](Action& a) { a.S = "two"; },
         [](Node* n) { return n->GetText(); }, "two"},
        {"combo box", [&] { return window->NewCombobox("co"); }, [](Action& a) { a.S = "own"; },
         [](Node* n) { return n->GetText(); }, "own"},
        {"slider", [&] { return window->NewSlider("s", 0, 9); }, [](Action& a) { a.I = 7; },
         [](Node* n) { return logfmt::join(n->snapshot().I); }, "7"},
        {"spinner, whatever kind the record claims", [&] { return window->NewSpinner("sp", -5, 5); },
         [](Action& a) {
             a.WidgetType = WidgetType::Checkbox;
             a.B = true;
             a.I = -3;
         },
         [](Node* n) { return logfmt::join(n->snapshot().I, n->Checked()); }, "-3 false"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Node* n = r.make();
        std::promise<std::string> seen;
        auto got = seen.get_future();
        n->SetCustom([&, n] { seen.set_value(r.seen(n)); });
        Action a = event(n);
        r.fill(a);
        me.guiChan->send(a);
        ASSERT_EQ(got.wait_for(10s), std::future_status::ready);
        EXPECT_EQ(got.get(), r.want);
    }
}

TEST_F(EventLoop, TextEventLeavesTheTextAlone) {
    Node* t = window->NewTextbox("notes");
    std::promise<void> ran;
    auto done = ran.get_future();
    t->SetCustom([&] { ran.set_value(); });
    Action a = event(t);
    a.S = "abc";
    a.Text = "plug-in text";
    me.guiChan->send(a);
    ASSERT_EQ(done.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(t->GetText(), "abc");
    EXPECT_EQ(t->snapshot().Text, "notes");
}

TEST_F(EventLoop, CheckBoxEventEqualToTheValueStillRunsTheCallback) {
    Node* c = window->NewCheckbox("c");
    std::atomic<int> runs{0};
    std::promise<void> twice;
    auto done = twice.get_future();
    c->SetCustom([&] {
        if (++runs == 2) {
            twice.set_value();
        }
    });
    me.guiChan->send(event(c));  // B false, as it already is
    me.guiChan->send(event(c));
    ASSERT_EQ(done.wait_for(10s), std::future_status::ready);
    EXPECT_FALSE(c->Checked());
}

TEST_F(EventLoop, DroppedEventsAreOnlyLogged) {
    Node* label = window->NewLabel("l");
    Node* button = window->NewButton("no callback", nullptr);
    Node* marker = window->NewButton("marker", nullptr);
    std::promise<void> ran;
    auto done = ran.get_future();
    marker->SetCustom([&] { ran.set_value(); });
    logInfo = true;
    Action ghost;
    ghost.WidgetId = 999;
    ghost.Name = "ghost";
    const auto lines = linesUntil(done, [&] {
        me.guiChan->send(event(label));
        me.guiChan->send(event(button));
        me.guiChan->send(ghost);
        me.guiChan->send(event(marker));  // processed in order: the others are done
    });
    EXPECT_THAT(lines, Contains("brel/gui doUserEvent() type = Label"));
    EXPECT_THAT(lines, Contains("brel/gui Custom() = nil. SKIPPING"));
    EXPECT_THAT(lines, Contains("brel/gui watchCallback() UNKNOWN widget id = 999 ghost"));
}

TEST_F(EventLoop, CallbacksRunAtTheSameTimeAndTheLoopNeverWaits) {
    std::latch both(2);
    std::promise<void> released;
    auto done = released.get_future();
    std::atomic<int> arrived{0};
    Node* b = window->NewButton("b", nullptr);
    b->SetCustom([&] {
        both.arrive_and_wait();  // only passes when two runs overlap
        if (++arrived == 2) {
            released.set_value();
        }
    });
    me.guiChan->send(event(b));
    me.guiChan->send(event(b));
    EXPECT_EQ(done.wait_for(10s), std::future_status::ready);
}

TEST_F(EventLoop, EventsAreTakenWhileACallbackHoldsUpTheTree) {
    // One callback is in the middle of a change (holds the dispatch lock, as a
    // long build does); an event for another widget is still stored and run.
    std::promise<void> holding;
    std::promise<void> release;
    auto releaseFuture = release.get_future().share();
    Node* builder = window->NewButton("builder", nullptr);
    builder->SetCustom([&] {
        detail::DispatchGuard dispatch(detail::dispatchLock());
        holding.set_value();
        releaseFuture.wait();
    });
    Node* c = window->NewCheckbox("c");
    std::promise<void> ran;
    auto done = ran.get_future();
    c->SetCustom([&] { ran.set_value(); });
    me.guiChan->send(event(builder));
    holding.get_future().wait();
    Action a = event(c);
    a.B = true;
    me.guiChan->send(a);
    EXPECT_EQ(done.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(c->Checked());
    release.set_value();
}

TEST_F(EventLoop, EnableDebugSaysTheWindowIsNotAvailable) {
    Node* marker = window->NewButton("marker", nullptr);
    std::promise<void> ran;
    auto done = ran.get_future();
    marker->SetCustom([&] { ran.set_value(); });
    const auto lines = linesUntil(done, [&] {
        me.guiChan->send(event(nullptr, ActionType::EnableDebug));
        me.guiChan->send(event(marker));
    });
    EXPECT_THAT(lines, Contains("brel/gui DebugWindow() the debug window is not available in this build"));
}

TEST_F(EventLoop, ClosedQueueEndsTheLoopAndSaysSo) {
    ::testing::internal::CaptureStderr();
    me.guiChan->close();
    std::vector<std::string> lines;
    for (int i = 0; i < 500 && lines.empty(); ++i) {
        std::this_thread::sleep_for(10ms);
        const std::string err = ::testing::internal::GetCapturedStderr();
        lines = testing::stderrLines(err);
        if (lines.empty()) {
            ::testing::internal::CaptureStderr();
        }
    }
    EXPECT_THAT(lines, Contains("brel/gui watchCallback() the event queue was closed; no more user events"));
}

TEST(EventLoopDeathTest, UserQuitRunsTheRootCallbackThenEndsWithStatusZero) {
    EXPECT_EXIT(
        {
            logInfo = true;
            me.guiChan->send(event(nullptr, ActionType::UserQuit));
            for (;;) {
                std::this_thread::sleep_for(1s);
            }
        },
        ::testing::ExitedWithCode(0),
        "doUserEvent\\(\\) User sent Quit\\(\\)\n.*Custom\\(\\) = nil. SKIPPING\n"
        ".*brel/gui exit \\[brel/gui toolkit.UserQuit\\]\n");
}

TEST(WatchdogTest, QuietUnlessAskedAndListsTheTreeWhenVerbose) {
    testing::setRealPauses(true);
    watchtime = 1;  // a tenth of a second
    ::testing::internal::CaptureStderr();
    std::thread([] { Watchdog(); }).detach();
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(::testing::internal::GetCapturedStderr().empty());
    ::testing::internal::CaptureStderr();
    logInfo = true;
    logVerbose = true;
    std::vector<std::string> lines;
    for (int i = 0; i < 100; ++i) {
        std::this_thread::sleep_for(100ms);
        auto err = ::testing::internal::GetCapturedStderr();
        auto now = testing::stderrLines(err);
        lines.insert(lines.end(), now.begin(), now.end());
        if (std::find(lines.begin(), lines.end(), "brel/gui      2 Stdout stdout") != lines.end()) {
            break;
        }
        ::testing::internal::CaptureStderr();
    }
    EXPECT_THAT(lines, Contains(::testing::MatchesRegex(
                           "brel/gui gui.Watchdog\\(\\) is alive. give me something to do. [0-9]+")));
    EXPECT_THAT(lines, Contains("brel/gui    0 Root guiBinaryTree"));
}

}  // namespace
}  // namespace gui
