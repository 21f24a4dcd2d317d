// Capturing every thread's stack while others block in the kernel: the
// capture signal must break none of their calls, and every figure stays
// honest.
#include "gui/sync/thread_stacks.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gui/sync/runtime_stats.hpp"

namespace gui {
namespace {

using namespace std::chrono_literals;

// The thread sanitizer holds a signal back while its thread is inside read(),
// so there the reader never answers and each capture waits out its time-out.
#if defined(__SANITIZE_THREAD__)
constexpr int rounds = 10;
constexpr std::size_t answering = 3;
#else
constexpr int rounds = 200;
constexpr std::size_t answering = 4;
#endif

TEST(ThreadStacks, TwoHundredCapturesBreakNoBlockingCall) {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    std::atomic<bool> stop{false};
    std::atomic<int> failures{0};
    // The three kinds of wait: a read, a poll with a time-out, a sleep. Each
    // checks its call's result as the library's own loops do.
    std::thread reader([&] {
        char c = 0;
        const ssize_t n = ::read(fds[0], &c, 1);
        if (n != 1) {
            failures.fetch_add(1);
        }
    });
    std::thread poller([&] {
        while (!stop.load()) {
            pollfd p{fds[0], POLLPRI, 0};
            if (::poll(&p, 1, 5) < 0 && errno != EINTR) {
                failures.fetch_add(1);
            }
        }
    });
    std::thread sleeper([&] {
        while (!stop.load()) {
            std::this_thread::sleep_for(3ms);
        }
    });
    std::size_t captured = 0;
    for (int i = 0; i < rounds; ++i) {
        for (const ThreadStack& t : captureAllThreads()) {
            captured += t.status == ThreadStack::Status::Captured ? 1 : 0;
        }
    }
    stop.store(true);
    ASSERT_EQ(::write(fds[1], "x", 1), 1);
    reader.join();
    poller.join();
    sleeper.join();
    ::close(fds[0]);
    ::close(fds[1]);
    EXPECT_EQ(failures.load(), 0);
    // The test's own threads at least, each time.
    EXPECT_GE(captured, rounds * answering);
}

TEST(ThreadStacks, ProfileGroupsTheSameStackWithItsCount) {
    // All three wait on one condition: the same place. (A condition
    // variable, not a future: the thread sanitizer delivers a signal to a
    // thread only inside the calls it intercepts, and a future waits on the
    // futex directly.)
    std::mutex m;
    std::condition_variable cv;
    bool released = false;
    int waiting = 0;
    std::vector<std::thread> same;
    for (int i = 0; i < 3; ++i) {
        same.emplace_back([&] {
            std::unique_lock lock(m);
            ++waiting;
            cv.wait(lock, [&] { return released; });
        });
    }
    for (;;) {
        std::lock_guard lock(m);
        if (waiting == 3) {
            break;
        }
    }
    std::string profile;
    // A thread counted as waiting may not be inside the wait yet: try again.
    for (int i = 0; i < 100 && profile.find("\n3 @") == std::string::npos; ++i) {
        profile = allThreadsProfile();
    }
    {
        std::lock_guard lock(m);
        released = true;
    }
    cv.notify_all();
    for (auto& t : same) {
        t.join();
    }
    EXPECT_NE(profile.find("thread profile: total"), std::string::npos);
    EXPECT_NE(profile.find("\n3 @"), std::string::npos) << profile;
}

TEST(MemStats, TwentyLinesAndCountersThatNeverDecrease) {
    const MemStats a = readMemStats();
    std::vector<std::string> keep(1000, std::string(100, 'x'));
    const MemStats b = readMemStats();
    EXPECT_GT(b.Mallocs, a.Mallocs);
    EXPECT_GE(b.TotalAlloc, a.TotalAlloc + 1000 * 100);
    keep.clear();
    keep.shrink_to_fit();
    releaseMemory();
    const MemStats c = readMemStats();
    EXPECT_GE(c.TotalAlloc, b.TotalAlloc);
    EXPECT_GT(c.Frees, b.Frees);
    EXPECT_EQ(c.NumGC, a.NumGC + 1);
    const std::string text = memStatsText(c);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 20);
    EXPECT_NE(text.find("\nstack-sys "), std::string::npos);
    const GCStats gc = readGCStats();
    EXPECT_EQ(gc.Pause.size(), gc.PauseEnd.size());
    EXPECT_NE(gcStatsText(gc).find("PauseQuantiles: [] //"), std::string::npos);
}

}  // namespace
}  // namespace gui
