// An in-process plug-in that takes records as fast as it can and only counts
// them, so a benchmark measures the library's side of a send and not a
// toolkit's drawing. One per process.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>

#include "gui/plugin.hpp"
#include "gui/toolkit/entry.hpp"

namespace bench {

class CountingPlugin {
public:
    // The same capacity the headless toolkit uses, so the sender rarely waits
    // for a thread switch.
    static constexpr std::size_t capacity = 1024;

    static CountingPlugin& instance() {
        static auto* c = new CountingPlugin;  // never destroyed: its reader runs until exit
        return *c;
    }

    // A fresh plug-in record with this consumer's entry points; not yet listed.
    gui::aplug* makePlugin() {
        auto* p = new gui::aplug;  // listed for the rest of the run once connected
        p->name = "counting";
        p->filename = "in-process:counting";
        p->PluginChannel = [] { return instance().queue_; };
        p->Callback = [](gui::ActionQueue*) {};  // takes no user events
        return p;
    }

    std::uint64_t received() const { return received_.load(); }

    // Blocks until `total` records have arrived since the start. One waiter.
    void waitFor(std::uint64_t total) {
        target_.store(total);
        for (std::uint64_t seen = received_.load(); seen < total; seen = received_.load()) {
            received_.wait(seen);
        }
    }

private:
    CountingPlugin() : queue_(new gui::ActionQueue(capacity)) {
        std::thread([this] { readLoop(); }).detach();
    }

    void readLoop() {
        std::uint64_t n = 0;
        while (queue_->receive()) {
            received_.store(++n);
            // Wake the waiter once, at its target, not per record. Both sides
            // use sequentially consistent order, so a target set while this
            // count goes past it is either seen here or the waiter sees the count.
            if (n == target_.load()) {
                received_.notify_all();
            }
        }
    }

    gui::ActionQueue* const queue_;  // never destroyed: a sender may wait in it at exit
    std::atomic<std::uint64_t> received_{0};
    std::atomic<std::uint64_t> target_{UINT64_MAX};
};

}  // namespace bench
