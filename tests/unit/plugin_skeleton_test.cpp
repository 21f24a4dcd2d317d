// The plug-in skeleton every toolkit is built on: records go from the action
// queue through the reader and the inbox to the applying thread, in order and
// with no wake lost; Callback starts a toolkit once and keeps its exceptions.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "gui/toolkit/plugin.hpp"

namespace gui {
namespace {

using namespace std::chrono_literals;

// A consumer that sleeps until woken, as konsel's UI thread and vistrel's
// GUI thread do, and takes a few records at a time: a wake lost between its
// last take and its next sleep leaves it waiting, and the test fails.
TEST(PluginSkeleton, ReaderHandsEveryRecordOverInOrderAndWakes) {
    constexpr std::int64_t total = 20'000;
    // The reader outlives the test, as a toolkit's does the program: both
    // stay reachable from statics, so the leak check does not count them.
    static ActionQueue* const actions = plugin::newActionQueue();
    static auto* const inbox = new plugin::Inbox;
    std::mutex mutex;
    std::condition_variable woken;
    bool wake = false;
    plugin::startReaderInto("test-reader", actions, *inbox, [&] {
        std::lock_guard lock(mutex);
        wake = true;
        woken.notify_one();
    });
    std::thread sender([&] {
        std::vector<Action> burst;
        for (std::int64_t id = 0; id < total; ++id) {
            Action a;
            a.WidgetId = id;
            if (id % 3 == 0) {
                actions->send(a);  // one at a time, and in bursts, as the library sends
            } else {
                burst.push_back(a);
            }
            if (burst.size() == 50 || id == total - 1) {
                actions->sendAll(burst.begin(), burst.end());
                burst.clear();
            }
        }
    });
    std::vector<std::int64_t> seen;
    std::vector<Action> batch;
    while (seen.size() < static_cast<std::size_t>(total)) {
        {
            std::unique_lock lock(mutex);
            ASSERT_TRUE(woken.wait_for(lock, 20s, [&] { return wake; })) << "no wake after " << seen.size();
            wake = false;
        }
        do {
            inbox->take(batch, 7);
            for (const Action& a : batch) {
                seen.push_back(a.WidgetId);
            }
        } while (!batch.empty());
    }
    sender.join();
    // The queue's order, which is the sender's: each single send goes ahead
    // of the burst it interrupts.
    std::vector<std::int64_t> expected;
    std::vector<std::int64_t> pending;
    for (std::int64_t id = 0; id < total; ++id) {
        if (id % 3 == 0) {
            expected.push_back(id);
        } else {
            pending.push_back(id);
        }
        if (pending.size() == 50 || id == total - 1) {
            expected.insert(expected.end(), pending.begin(), pending.end());
            pending.clear();
        }
    }
    EXPECT_EQ(seen, expected);
    actions->close();
}

int starts = 0;
void countingStart(ActionQueue*) { ++starts; }
void failingStart(ActionQueue*) { throw std::runtime_error("no terminal"); }
constexpr char countingName[] = "counting";
constexpr char failingName[] = "failing";

TEST(PluginSkeleton, CallbackStartsOnceAndSaysWhyItCouldNot) {
    plugin::startOnce<countingName, countingStart>(nullptr);
    plugin::startOnce<countingName, countingStart>(nullptr);
    EXPECT_EQ(starts, 1);

    testing::internal::CaptureStderr();
    EXPECT_NO_THROW((plugin::startOnce<failingName, failingStart>(nullptr)));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "failing: cannot start: no terminal\n");
}

}  // namespace
}  // namespace gui
