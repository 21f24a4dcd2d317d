// The library's own queue for its tasks: the boundary's blocking queue with
// a close that tells whether it closed, and every wait counted in the
// blocking profile. (The toolkit headers stay free of the profile: plug-ins
// compile them.)
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <optional>

#include "gui/sync/blocking_profile.hpp"
#include "gui/toolkit/queue.hpp"

namespace gui {

// [thread-safe] Every member may be called from any thread.
template <class T>
class Chan {
public:
    explicit Chan(std::size_t capacity) : queue_(capacity) {}

    // Waits until the value is taken (capacity 0) or accepted. False, and
    // the value dropped, when the queue is or becomes closed.
    bool send(T value) {
        const auto start = std::chrono::steady_clock::now();
        const bool sent = queue_.send(std::move(value));
        recordBlocking("Chan::send", std::chrono::steady_clock::now() - start);
        return sent;
    }

    // Waits for a value; nothing once closed and drained.
    std::optional<T> receive() {
        if (auto ready = queue_.tryReceive()) {
            return ready;
        }
        const auto start = std::chrono::steady_clock::now();
        std::optional<T> value = queue_.receive();
        recordBlocking("Chan::receive", std::chrono::steady_clock::now() - start);
        return value;
    }

    // Closes the queue and wakes every waiter. Returns false, changing
    // nothing, when it was closed already.
    bool close() {
        if (closed_.exchange(true)) {
            return false;
        }
        queue_.close();
        return true;
    }

    bool closed() const { return closed_.load(); }

private:
    Queue<T> queue_;
    std::atomic<bool> closed_{false};
};

}  // namespace gui
