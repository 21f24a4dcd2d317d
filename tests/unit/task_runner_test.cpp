// The bounded task runner: the limit, the order of waiting tasks, the one
// crowd line, threads that end when idle, and a system that cannot make
// threads for a while.
#include "gui/sync/task_runner.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "gui/sync/task.hpp"
#include "tests/support/test_hooks.hpp"

namespace gui {
namespace {

using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::HasSubstr;

// Held by shared_ptr in every task: a runner thread may still be leaving a
// task when the test has finished.
struct Gate {
    std::mutex mutex;  // guards open, started and order
    std::condition_variable changed;
    bool open = false;
    int started = 0;
    std::vector<int> order;

    void pass(int i) {
        std::unique_lock lock(mutex);
        ++started;
        order.push_back(i);
        changed.notify_all();
        changed.wait(lock, [&] { return open; });
    }
    void release() {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
    bool waitStarted(int n) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 20s, [&] { return started >= n; });
    }
    int startedNow() {
        std::lock_guard lock(mutex);
        return started;
    }
};

TaskRunner::Starter realThreads() {
    return [](std::function<void()> fn) { return tryStartThread(std::move(fn), "test-task"); };
}

bool eventually(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Never destroyed: its threads use it to the end.
TaskRunner* runner(std::size_t limit, TaskRunner::Starter starter = realThreads()) {
    return new TaskRunner(limit, std::move(starter));  // NOLINT(cppcoreguidelines-owning-memory)
}

TEST(TaskRunner, RunsUpToTheLimitAtOnceAndTheRestInOrder) {
    struct Case {
        std::size_t limit;
        int tasks;
    };
    for (const Case c : {Case{64, 300}, Case{1, 20}, Case{4, 4}}) {
        SCOPED_TRACE(c.limit);
        TaskRunner* r = runner(c.limit);
        auto gate = std::make_shared<Gate>();
        for (int i = 0; i < c.tasks; ++i) {
            r->submit([gate, i] { gate->pass(i); });  // returns at once, even past the limit
        }
        const int atOnce = std::min<int>(c.tasks, static_cast<int>(c.limit));
        ASSERT_TRUE(gate->waitStarted(atOnce));
        std::this_thread::sleep_for(20ms);  // room for a wrong extra start to show
        EXPECT_EQ(gate->startedNow(), atOnce);
        EXPECT_EQ(r->running(), static_cast<std::size_t>(atOnce));
        EXPECT_EQ(r->waiting(), static_cast<std::size_t>(c.tasks - atOnce));
        gate->release();
        ASSERT_TRUE(gate->waitStarted(c.tasks));
        // Idle threads end: nothing is held once the queue is empty.
        EXPECT_TRUE(eventually([&] { return r->running() == 0; }));
        std::lock_guard lock(gate->mutex);
        // The first ones submitted are the ones that ran at once; on one
        // thread every task starts in the order submitted.
        std::vector<int> first(gate->order.begin(), gate->order.begin() + atOnce);
        std::sort(first.begin(), first.end());
        for (int i = 0; i < atOnce; ++i) {
            EXPECT_EQ(first[static_cast<std::size_t>(i)], i);
        }
        if (c.limit == 1) {
            EXPECT_TRUE(std::is_sorted(gate->order.begin(), gate->order.end()));
        }
    }
}

TEST(TaskRunner, OneLineWhenTheQueueFirstHoldsMoreThanAThousand) {
    TaskRunner* r = runner(2);
    auto gate = std::make_shared<Gate>();
    const auto lines = testing::linesOf([&] {
        for (std::size_t i = 0; i < TaskRunner::crowdedQueue + 500; ++i) {
            r->submit([gate] { gate->pass(0); });
        }
    });
    EXPECT_EQ(lines,
              std::vector<std::string>{"brel/gui doCustom() 1001 callbacks wait for one of the 2 running "
                                       "ones to end; they run in order"});
    gate->release();
    EXPECT_TRUE(gate->waitStarted(static_cast<int>(TaskRunner::crowdedQueue + 500)));
}

TEST(TaskRunner, AThreadThatCannotBeMadeIsRetriedAndNothingIsLost) {
    // The system refuses threads until `allow`; tasks wait, then all run.
    auto allow = std::make_shared<std::atomic<bool>>(false);
    auto refused = std::make_shared<std::atomic<int>>(0);
    auto ran = std::make_shared<std::atomic<int>>(0);
    ::testing::internal::CaptureStderr();
    TaskRunner* r = runner(8, [allow, refused](std::function<void()> fn) {
        if (!allow->load()) {
            ++*refused;
            return false;
        }
        return tryStartThread(std::move(fn), "test-task");
    });
    for (int i = 0; i < 50; ++i) {
        r->submit([ran] { ++*ran; });
    }
    // The retry thread keeps trying, with a growing pause, and the program goes on.
    EXPECT_TRUE(eventually([&] { return refused->load() >= 3; }));
    EXPECT_EQ(ran->load(), 0);
    EXPECT_EQ(r->waiting(), 50U);
    EXPECT_TRUE(r->retrying());
    allow->store(true);
    EXPECT_TRUE(eventually([&] { return ran->load() == 50; }));
    EXPECT_TRUE(eventually([&] { return r->running() == 0 && !r->retrying(); }));
    // Once recovered, a new task starts from submit again.
    r->submit([ran] { ++*ran; });
    EXPECT_TRUE(eventually([&] { return ran->load() == 51; }));
    const auto lines = testing::stderrLines(::testing::internal::GetCapturedStderr());
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) {
                                return l.find("no thread can be started") != std::string::npos;
                            }),
              1);
    EXPECT_THAT(lines, Contains(HasSubstr("doCustom() threads start again")));
}

}  // namespace
}  // namespace gui
