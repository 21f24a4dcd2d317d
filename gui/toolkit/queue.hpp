// A blocking queue of fixed capacity with close, shared by the library and the
// plug-ins (both sides compile this same header).
//
// Capacity 0 is a hand-over: send() returns only once a receiver has taken the
// value. Queues that cross the boundary live on the heap and are never
// destroyed, because a thread may still be waiting in them at process exit.
//
// [thread-safe] Every member may be called from any thread; each takes only
// the queue's own lock, never holds it while the caller runs, and send()
// waits (without a time-out) only for room or a receiver. A caller that holds
// a lock of its own while it sends makes everyone who wants that lock wait
// for the queue's receiver: across the boundary only the library's dispatch
// lock is ever held that way.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "gui/toolkit/abi.hpp"

namespace gui {
GUI_ABI_NAMESPACE_BEGIN

template <class T>
class Queue {
public:
    explicit Queue(std::size_t capacity) : capacity_(capacity) {}
    Queue(const Queue&) = delete;
    Queue& operator=(const Queue&) = delete;

    std::size_t capacity() const { return capacity_; }

    // Waits until the queue accepts the value. Returns false, and drops the
    // value, if the queue is closed before it was accepted. Any thread.
    bool send(T value) {
        std::unique_lock lock(mutex_);
        canSend_.wait(lock, [&] { return closed_ || items_.size() < slots(); });
        if (closed_) {
            return false;
        }
        items_.push_back(std::move(value));
        const std::uint64_t ticket = ++pushed_;
        canReceive_.notify_one();
        if (capacity_ == 0) {
            // A hand-over ends when a receiver took this value, or at close
            // (the value stays receivable: close never drops what was accepted).
            taken_.wait(lock, [&] { return closed_ || popped_ >= ticket; });
        }
        return true;
    }

    // Sends [first, last) in order, as many at a time as there is room for,
    // so a long run costs one lock and one wake-up per batch rather than per
    // value. Returns how many were accepted (fewer only when closed). A
    // hand-over queue takes them one by one. Any thread.
    template <class It>
    std::size_t sendAll(It first, It last) {
        std::size_t accepted = 0;
        if (capacity_ == 0) {
            for (; first != last && send(*first); ++first) {
                ++accepted;
            }
            return accepted;
        }
        while (first != last) {
            std::unique_lock lock(mutex_);
            canSend_.wait(lock, [&] { return closed_ || items_.size() < slots(); });
            if (closed_) {
                return accepted;
            }
            for (; first != last && items_.size() < slots(); ++first) {
                items_.push_back(*first);
                ++pushed_;
                ++accepted;
            }
            lock.unlock();
            canReceive_.notify_one();
        }
        return accepted;
    }

    // Waits for a value. Returns nothing once the queue is closed and every
    // accepted value has been taken. Any thread.
    std::optional<T> receive() {
        std::unique_lock lock(mutex_);
        canReceive_.wait(lock, [&] { return closed_ || !items_.empty(); });
        return takeLocked();
    }

    // Waits for a value, then appends it and up to max - 1 more that are
    // waiting to out, under one lock, so a reader that is behind catches up
    // at one lock and one wake-up per batch. Returns false, appending
    // nothing, once the queue is closed and every accepted value has been
    // taken. Any thread.
    bool receiveSome(std::vector<T>& out, std::size_t max) {
        std::unique_lock lock(mutex_);
        canReceive_.wait(lock, [&] { return closed_ || !items_.empty(); });
        if (items_.empty()) {
            return false;
        }
        const std::size_t n = std::min(std::max<std::size_t>(max, 1), items_.size());
        for (std::size_t i = 0; i < n; ++i) {
            out.push_back(std::move(items_.front()));
            items_.pop_front();
        }
        popped_ += n;
        canSend_.notify_all();
        if (capacity_ == 0) {
            taken_.notify_all();
        }
        return true;
    }

    // Takes a value if one is waiting; never blocks.
    std::optional<T> tryReceive() {
        std::lock_guard lock(mutex_);
        return takeLocked();
    }

    // Wakes every waiter. Sends after close fail; values already accepted can
    // still be received. Closing twice is harmless.
    void close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
        canSend_.notify_all();
        canReceive_.notify_all();
        taken_.notify_all();
    }

    bool closed() const {
        std::lock_guard lock(mutex_);
        return closed_;
    }

    std::size_t size() const {
        std::lock_guard lock(mutex_);
        return items_.size();
    }

private:
    std::size_t slots() const { return capacity_ == 0 ? 1 : capacity_; }

    std::optional<T> takeLocked() {
        if (items_.empty()) {
            return std::nullopt;
        }
        std::optional<T> value(std::move(items_.front()));
        items_.pop_front();
        ++popped_;
        canSend_.notify_one();
        if (capacity_ == 0) {
            taken_.notify_all();
        }
        return value;
    }

    const std::size_t capacity_;
    mutable std::mutex mutex_;  // guards everything below
    std::condition_variable canSend_;
    std::condition_variable canReceive_;
    std::condition_variable taken_;
    std::deque<T> items_;
    std::uint64_t pushed_ = 0;
    std::uint64_t popped_ = 0;
    bool closed_ = false;
};

GUI_ABI_NAMESPACE_END
}  // namespace gui
