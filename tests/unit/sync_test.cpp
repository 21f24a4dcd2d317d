// The concurrency primitives of gui/sync: the rules the queue demonstration
// relies on.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "gui/sync/catcher.hpp"
#include "gui/sync/chan.hpp"
#include "gui/sync/duration.hpp"
#include "gui/sync/task_group.hpp"
#include "gui/sync/wait_group.hpp"

namespace gui {
namespace {

using namespace std::chrono_literals;

// Checks the waiting and closing rules of the wait group, channel, task group and fault catcher,
// plus the text form of durations. Blocking calls run in std::async, so the test thread can watch
// them, release them and then collect their results. The cases share no state, and each builds its
// own object.
TEST(WaitGroup, NeverGoesBelowZeroAndWaitReturnsAtZero) {
    WaitGroup wg;
    EXPECT_FALSE(wg.done());
    EXPECT_EQ(wg.count(), 0);
    wg.wait();  // at zero: returns at once
    wg.add(2);
    auto waiter = std::async(std::launch::async, [&] { wg.wait(); });
    // A time-out here means the waiter is still blocked at a count of 2. The two calls of done()
    // that follow bring the count to 0, which lets waiter.get() return.
    EXPECT_EQ(waiter.wait_for(50ms), std::future_status::timeout);
    EXPECT_TRUE(wg.done());
    EXPECT_TRUE(wg.done());
    waiter.get();
    EXPECT_FALSE(wg.done());
    EXPECT_EQ(wg.count(), 0);
}

TEST(Chan, CloseOnceWakesReadersAndRefusesSends) {
    Chan<int> chan(0);
    auto reader = std::async(std::launch::async, [&] { return chan.receive(); });
    auto second = std::async(std::launch::async, [&] { return chan.receive(); });
    // Either reader may take the 4, so the checks use the sum and the difference of the two
    // results, not an order.
    EXPECT_TRUE(chan.send(4));
    EXPECT_TRUE(chan.close());
    EXPECT_FALSE(chan.close());
    const auto a = reader.get();
    const auto b = second.get();
    EXPECT_EQ((a ? *a : 0) + (b ? *b : 0), 4);  // one got 4, the other ended
    EXPECT_NE(a.has_value(), b.has_value());
    EXPECT_FALSE(chan.send(7));
}

TEST(TaskGroup, WaitsForEveryTaskThenRaisesTheFirstErrorOnce) {
    TaskGroup group;
    std::atomic<int> finished{0};
    group.go([&] {
        // The sleep makes it likely that the other task throws first, so wait() must hold the
        // error back until this one has counted.
        std::this_thread::sleep_for(20ms);
        ++finished;
    });
    group.go([] { throw Fatal("first"); });
    try {
        group.wait();
        ADD_FAILURE() << "wait returned normally";
    } catch (const Fatal& f) {
        EXPECT_EQ(f.message(), "first");
    }
    EXPECT_EQ(finished.load(), 1);
    group.wait();  // the error was raised once
}

TEST(FaultCatcher, KeepsTheFirstErrorWithTheFunctionWhereItWasRaised) {
    FaultCatcher catcher;
    EXPECT_TRUE(catcher.run([] {}));
    EXPECT_FALSE(catcher.first());
    EXPECT_FALSE(catcher.run([] { throw Fatal("one"); }));
    EXPECT_FALSE(catcher.run([] { throw Fatal("two"); }));
    ASSERT_TRUE(catcher.first());
    EXPECT_EQ(catcher.first()->message(), "one");
    const auto frames = catcher.first()->functions();
    ASSERT_FALSE(frames.empty());
    EXPECT_NE(frames.front().find("FaultCatcher_KeepsTheFirstError"), std::string::npos) << frames.front();
}

TEST(Duration, TextForms) {
    const struct {
        std::chrono::nanoseconds d;
        const char* text;
    } cases[] = {
        {0ns, "0s"}, {12ns, "12ns"}, {1500ns, "1.5µs"},       {800us, "800µs"},    {1500us, "1.5ms"},
        {2s, "2s"},  {61s, "1m1s"},  {3723500ms, "1h2m3.5s"}, {-1500us, "-1.5ms"},
    };
    // For example, 3723500 ms is 3600 s, 120 s and 3.5 s, hence "1h2m3.5s".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(formatDuration(c.d), c.text);
    }
}

}  // namespace
}  // namespace gui
