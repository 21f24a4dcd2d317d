// User events: found by id, value stored by the node's kind, callback started
// on a task of its own; the loop never waits for a callback.
#include "gui/event_loop.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <latch>
#include <memory>
#include <mutex>

#include "gui/locks.hpp"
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
    a.WidgetId = n != nullptr ? n->id() : 0;
    return a;
}

// Callbacks report here. Held by shared_ptr in each callback, since a callback
// thread may still be finishing its report when the test has moved on.
struct Signal {
    std::mutex mutex;  // guards count and value
    std::condition_variable changed;
    int count = 0;
    std::string value;

    void notify(std::string v = {}) {
        std::lock_guard lock(mutex);
        ++count;
        value = std::move(v);
        changed.notify_all();
    }
    bool waitFor(int n = 1) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 10s, [&] { return count >= n; });
    }
    std::string last() {
        std::lock_guard lock(mutex);
        return value;
    }
};

// Lines on standard error until done was notified (or a time-out).
std::vector<std::string> linesUntil(Signal& done, const std::function<void()>& act) {
    ::testing::internal::CaptureStderr();
    act();
    const bool ready = done.waitFor();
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
    auto ran = std::make_shared<Signal>();
    Node* b = window->NewButton("b", [ran] { ran->notify(); });
    logInfo = true;
    const auto lines = linesUntil(*ran, [&] { me.guiChan->send(event(b)); });
    EXPECT_THAT(lines, Contains("brel/gui watchCallback() FOUND widget id = 4 b"));
    EXPECT_THAT(lines, Contains("brel/gui doUserEvent() node = 4 b button clicked"));
}

TEST_F(EventLoop, ValueIsStoredByTheNodesKindBeforeTheCallbackStarts) {
    struct Row {
        const char* what;
        std::function<Node*()> make;
        std::function<void(Action&)> fill;       // the record the plug-in sends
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
        auto seen = std::make_shared<Signal>();
        n->SetCustom([seen, read = r.seen, n] { seen->notify(read(n)); });
        Action a = event(n);
        r.fill(a);
        me.guiChan->send(a);
        ASSERT_TRUE(seen->waitFor());
        EXPECT_EQ(seen->last(), r.want);
    }
}

TEST_F(EventLoop, TextEventLeavesTheTextAlone) {
    Node* t = window->NewTextbox("notes");
    auto ran = std::make_shared<Signal>();
    t->SetCustom([ran] { ran->notify(); });
    Action a = event(t);
    a.S = "abc";
    a.Text = "plug-in text";
    me.guiChan->send(a);
    ASSERT_TRUE(ran->waitFor());
    EXPECT_EQ(t->GetText(), "abc");
    EXPECT_EQ(t->snapshot().Text, "notes");
}

TEST_F(EventLoop, CheckBoxEventEqualToTheValueStillRunsTheCallback) {
    Node* c = window->NewCheckbox("c");
    auto runs = std::make_shared<Signal>();
    c->SetCustom([runs] { runs->notify(); });
    me.guiChan->send(event(c));  // B false, as it already is
    me.guiChan->send(event(c));
    ASSERT_TRUE(runs->waitFor(2));
    EXPECT_FALSE(c->Checked());
}

TEST_F(EventLoop, DroppedEventsAreOnlyLogged) {
    Node* label = window->NewLabel("l");
    Node* button = window->NewButton("no callback", nullptr);
    Node* marker = window->NewButton("marker", nullptr);
    auto ran = std::make_shared<Signal>();
    marker->SetCustom([ran] { ran->notify(); });
    logInfo = true;
    Action ghost;
    ghost.WidgetId = 999;
    ghost.Name = "ghost";
    const auto lines = linesUntil(*ran, [&] {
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
    auto both = std::make_shared<std::latch>(2);
    auto passed = std::make_shared<Signal>();
    Node* b = window->NewButton("b", nullptr);
    b->SetCustom([both, passed] {
        both->arrive_and_wait();  // only passes when two runs overlap
        passed->notify();
    });
    me.guiChan->send(event(b));
    me.guiChan->send(event(b));
    EXPECT_TRUE(passed->waitFor(2));
}

TEST_F(EventLoop, AFloodOfPressesRunsAtMostMaxCallbacksAtOnceAndLosesNone) {
    // Every callback blocks until released: the loop keeps taking presses,
    // maxCallbacks run, the rest wait and all run once released.
    struct Counts {
        std::mutex mutex;  // guards all below
        std::condition_variable changed;
        int running = 0, most = 0, done = 0;
        bool open = false;
    };
    auto c = std::make_shared<Counts>();
    Node* b = window->NewButton("flood", nullptr);
    b->SetCustom([c] {
        std::unique_lock lock(c->mutex);
        c->most = std::max(c->most, ++c->running);
        c->changed.notify_all();
        c->changed.wait(lock, [&] { return c->open; });
        --c->running;
        ++c->done;
        c->changed.notify_all();
    });
    constexpr int presses = 300;
    for (int i = 0; i < presses; ++i) {
        me.guiChan->send(event(b));  // would block here if the loop waited for a callback
    }
    std::unique_lock lock(c->mutex);
    ASSERT_TRUE(c->changed.wait_for(lock, 20s, [&] { return c->running == static_cast<int>(maxCallbacks); }));
    lock.unlock();
    std::this_thread::sleep_for(20ms);  // room for a wrong extra start to show
    lock.lock();
    EXPECT_EQ(c->most, static_cast<int>(maxCallbacks));
    c->open = true;
    c->changed.notify_all();
    EXPECT_TRUE(c->changed.wait_for(lock, 20s, [&] { return c->done == presses; }));
    EXPECT_EQ(c->most, static_cast<int>(maxCallbacks));
}

TEST_F(EventLoop, EventsAreTakenWhileACallbackHoldsUpTheTree) {
    // One callback is in the middle of a change (holds the dispatch lock, as a
    // long build does); an event for another widget is still stored and run.
    auto holding = std::make_shared<Signal>();
    auto release = std::make_shared<Signal>();
    Node* builder = window->NewButton("builder", nullptr);
    builder->SetCustom([holding, release] {
        detail::DispatchGuard dispatch(detail::dispatchLock());
        holding->notify();
        release->waitFor();
    });
    Node* c = window->NewCheckbox("c");
    auto ran = std::make_shared<Signal>();
    c->SetCustom([ran] { ran->notify(); });
    me.guiChan->send(event(builder));
    ASSERT_TRUE(holding->waitFor());
    Action a = event(c);
    a.B = true;
    me.guiChan->send(a);
    EXPECT_TRUE(ran->waitFor());
    EXPECT_TRUE(c->Checked());
    release->notify();
}

TEST_F(EventLoop, EnableDebugBuildsTheDebugWindowBeforeTheNextEvent) {
    Node* marker = window->NewButton("marker", nullptr);
    auto ran = std::make_shared<Signal>();
    marker->SetCustom([ran] { ran->notify(); });
    const auto lines = linesUntil(*ran, [&] {
        me.guiChan->send(event(nullptr, ActionType::EnableDebug));
        me.guiChan->send(event(marker));
    });
    const auto top = me.rootNode->Children();
    EXPECT_TRUE(
        std::any_of(top.begin(), top.end(), [](Node* n) { return n->Name() == "brelhub/gui debug window"; }));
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
    // Standard error is captured once for the whole test, so no line can fall
    // between two captures. The recorded pauses tell how many passes ran.
    testing::setRealPauses(true);
    watchtime = 1;  // a tenth of a second
    const auto passes = [] { return testing::pauses().size(); };
    const auto waitForPasses = [&](std::size_t n) {
        for (int i = 0; i < 1000 && passes() < n; ++i) {
            std::this_thread::sleep_for(10ms);
        }
        return passes() >= n;
    };
    ::testing::internal::CaptureStderr();
    std::thread([] { Watchdog(); }).detach();
    const bool quietPasses = waitForPasses(3);
    const std::size_t quiet = passes();
    logInfo = true;
    logVerbose = true;
    // The pass under way may have read the switches before they changed; the
    // one after it starts with them on and lists the tree before it pauses.
    const bool loudPass = waitForPasses(passes() + 2);
    const auto lines = testing::stderrLines(::testing::internal::GetCapturedStderr());
    ASSERT_TRUE(quietPasses);
    ASSERT_TRUE(loudPass);
    ASSERT_FALSE(lines.empty());
    // Nothing came from the quiet passes: the first line is a later pass's.
    const std::string alive = "brel/gui gui.Watchdog() is alive. give me something to do. ";
    ASSERT_EQ(lines.front().rfind(alive, 0), 0u) << lines.front();
    EXPECT_GT(std::stoul(lines.front().substr(alive.size())), quiet);
    EXPECT_THAT(lines, Contains("brel/gui    0 Root guiBinaryTree"));
    EXPECT_THAT(lines, Contains("brel/gui      2 Stdout stdout"));
}

}  // namespace
}  // namespace gui
