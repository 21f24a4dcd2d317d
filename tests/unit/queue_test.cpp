/*
 * Checks a blocking queue between threads: when a send or receive waits, what releases it, and
 * what closing does to items and waiters. Capacity 0 means a direct hand-over, where a send
 * returns only once its item is taken; larger capacities buffer that many items. Several tests
 * start a call in its own thread, see that it stays blocked, release it by a receive or a close,
 * and then read its result from the future. A call that is not released hangs the test instead of
 * failing it, because the future waits for its thread.
 */
#include "gui/toolkit/queue.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <numeric>
#include <thread>
#include <vector>

namespace gui {
namespace {

using namespace std::chrono_literals;

// True when f is still blocked after a short while. Only used to show that
// something waits; never to assert how long anything takes.
template <class F>
bool staysBlocked(std::future<F>& f) {
    // A false result is certain, as the call has finished. A true one is weaker: a thread that has
    // not yet reached its call also looks blocked.
    return f.wait_for(50ms) == std::future_status::timeout;
}

TEST(Queue, BufferedSendWaitsOnlyWhenFull) {
    Queue<int> q(1);
    EXPECT_TRUE(q.send(1));
    // The first item fills the single slot, so this send can finish only after the receive below
    // has taken 1.
    auto second = std::async(std::launch::async, [&] { return q.send(2); });
    EXPECT_TRUE(staysBlocked(second));
    EXPECT_EQ(q.receive(), 1);
    EXPECT_TRUE(second.get());
    EXPECT_EQ(q.receive(), 2);
}

TEST(Queue, HandOverReturnsOnlyOnceTaken) {
    Queue<int> q(0);
    auto sent = std::async(std::launch::async, [&] { return q.send(7); });
    EXPECT_TRUE(staysBlocked(sent));
    EXPECT_EQ(q.receive(), 7);
    EXPECT_TRUE(sent.get());
}

TEST(Queue, CloseDrainsWhatWasAcceptedThenReportsClosed) {
    Queue<int> q(4);
    q.send(1);
    q.send(2);
    q.close();
    q.close();  // harmless
    // Refused because the queue is closed, while 1 and 2, accepted earlier, still come out in
    // order before the first nullopt.
    EXPECT_FALSE(q.send(3));
    EXPECT_EQ(q.receive(), 1);
    EXPECT_EQ(q.receive(), 2);
    EXPECT_EQ(q.receive(), std::nullopt);
    EXPECT_EQ(q.tryReceive(), std::nullopt);
}

TEST(Queue, CloseWakesEveryWaiter) {
    Queue<int> full(1);
    full.send(0);
    Queue<int> empty(1);
    Queue<int> handOver(0);
    // One waiter of each kind: a send to a full queue, a receive from an empty one, and a
    // hand-over with no taker. Each is on its own queue, so no waiter can release another.
    auto blockedSend = std::async(std::launch::async, [&] { return full.send(1); });
    auto blockedReceive = std::async(std::launch::async, [&] { return empty.receive(); });
    auto blockedHandOver = std::async(std::launch::async, [&] { return handOver.send(1); });
    EXPECT_TRUE(staysBlocked(blockedSend));
    full.close();
    empty.close();
    handOver.close();
    EXPECT_FALSE(blockedSend.get());
    EXPECT_EQ(blockedReceive.get(), std::nullopt);
    blockedHandOver.get();  // returns, whatever it reports
}

TEST(Queue, SendAllKeepsOrderAcrossBatchesAndStopsAtClose) {
    // Each capacity is below the 100 values, so sendAll cannot place them in one go and has to
    // wait for the receiver on the way.
    for (std::size_t capacity : {0u, 1u, 3u, 64u}) {
        SCOPED_TRACE(capacity);
        Queue<int> q(capacity);
        std::vector<int> values(100);
        std::iota(values.begin(), values.end(), 0);
        auto sent = std::async(std::launch::async, [&] { return q.sendAll(values.begin(), values.end()); });
        for (int want : values) {
            ASSERT_EQ(q.receive(), want);
        }
        EXPECT_EQ(sent.get(), values.size());
    }
    Queue<int> full(2);
    const std::vector<int> five{1, 2, 3, 4, 5};
    auto partial = std::async(std::launch::async, [&] { return full.sendAll(five.begin(), five.end()); });
    EXPECT_TRUE(staysBlocked(partial));
    full.close();
    // The result is the number accepted: 1 and 2 fit, the call waits with 3, and closing ends it
    // at two of five.
    EXPECT_EQ(partial.get(), 2u);
}

TEST(Queue, ReceiveSomeTakesBatchesInOrderAndFreesWaitingSenders) {
    // Batches no larger than asked, nothing lost or reordered, and a sender
    // blocked on a full queue (or in a hand-over) is released by them.
    for (std::size_t capacity : {0u, 1u, 3u, 64u}) {
        for (std::size_t max : {1u, 2u, 7u}) {
            SCOPED_TRACE(std::to_string(capacity) + " / " + std::to_string(max));
            Queue<int> q(capacity);
            std::vector<int> values(100);
            std::iota(values.begin(), values.end(), 0);
            auto sent =
                std::async(std::launch::async, [&] { return q.sendAll(values.begin(), values.end()); });
            std::vector<int> got;
            while (got.size() < values.size()) {
                // receiveSome appends to the vector, so the batch size is the growth since this
                // point. True promises at least one item and at most max: with max 7, the 100
                // values take at least 15 calls.
                const std::size_t before = got.size();
                ASSERT_TRUE(q.receiveSome(got, max));
                ASSERT_GE(got.size() - before, 1u);
                ASSERT_LE(got.size() - before, max);
            }
            EXPECT_EQ(got, values);
            EXPECT_EQ(sent.get(), values.size());
        }
    }
    Queue<int> q(4);
    q.send(1);
    q.close();
    std::vector<int> got;
    // One item is left and eight are asked for: the call returns with that one instead of waiting
    // for more. The next finds the queue closed and empty, returns false and adds nothing.
    EXPECT_TRUE(q.receiveSome(got, 8));
    EXPECT_FALSE(q.receiveSome(got, 8));
    EXPECT_EQ(got, std::vector<int>{1});
}

TEST(Queue, ManySendersKeepTheirOwnOrder) {
    Queue<std::pair<int, int>> q(3);
    constexpr int senders = 4;
    constexpr int each = 2000;
    std::vector<std::thread> threads;
    for (int s = 0; s < senders; ++s) {
        threads.emplace_back([&, s] {
            for (int i = 0; i < each; ++i) {
                q.send({s, i});
            }
        });
    }
    std::vector<int> next(senders, 0);
    for (int n = 0; n < senders * each; ++n) {
        auto v = q.receive();
        ASSERT_TRUE(v);
        // Each item carries its sender and a running number, compared with the next one due from
        // that sender. Items of different senders may mix freely.
        ASSERT_EQ(v->second, next[v->first]++);
    }
    // Joined only after all 8000 items are received; with three slots, joining first would leave
    // the senders blocked for good.
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(q.size(), 0u);
}

}  // namespace
}  // namespace gui
