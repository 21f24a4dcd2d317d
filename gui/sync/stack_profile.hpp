// A profile of events grouped by the stack they came from: how often each
// distinct stack was seen, and how long its events took in all.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace gui {

// Return addresses of one stack, innermost first.
using Frames = std::vector<const void*>;

// The calling thread's return addresses, innermost first, leaving out the
// innermost `skip` frames (this function's own included).
Frames captureFrames(std::size_t skip);
// One line per frame: "\t<demangled name> at <file>:<line>" where known.
std::string symbolise(const Frames& frames);

// [thread-safe] record() and text() may be called from any thread; the lock
// is held only to update or copy the table, never while symbolising.
class StackProfile {
public:
    void record(std::string_view what, const Frames& frames, std::chrono::nanoseconds took);
    // "<title>: N events in M stacks", then each stack: its count (and total
    // time when timed), then its frames.
    std::string text(std::string_view title, bool timed) const;

private:
    struct Entry {
        std::int64_t count = 0;
        std::chrono::nanoseconds total{0};
    };
    mutable std::mutex mutex_;  // guards entries_
    std::map<std::pair<std::string, Frames>, Entry> entries_;
};

}  // namespace gui
