/*
 * Takes call stacks as raw addresses and tallies events by them. captureFrames takes the
 * addresses, record() adds them to a table under a lock, and text() later copies that table and
 * passes each stack through symbolise. Names are looked up only when text is made, so taking and
 * recording a stack costs no symbol search.
 */
#include "gui/sync/stack_profile.hpp"

#include <boost/stacktrace.hpp>
#include <sstream>

#include "gui/sync/duration.hpp"

namespace gui {

Frames captureFrames(std::size_t skip) {
    // At most 64 frames are kept; the outermost ones of a deeper stack are dropped.
    const boost::stacktrace::stacktrace trace(skip + 1, 64);
    Frames out;
    out.reserve(trace.size());
    for (const auto& f : trace) {
        out.push_back(f.address());
    }
    return out;
}

std::string symbolise(const Frames& frames) {
    std::ostringstream out;
    for (const void* addr : frames) {
        const boost::stacktrace::frame f(addr);
        std::string name = f.name();
        out << '\t' << (name.empty() ? "??" : name);
        const std::string file = f.source_file();
        if (!file.empty()) {
            out << " at " << file << ':' << f.source_line();
        }
        out << '\n';
    }
    return out.str();
}

void StackProfile::record(std::string_view what, const Frames& frames, std::chrono::nanoseconds took) {
    std::lock_guard lock(mutex_);
    // The key is the event's name plus its whole stack, so events merge only when both are equal.
    Entry& e = entries_[{std::string(what), frames}];
    ++e.count;
    e.total += took;
}

std::string StackProfile::text(std::string_view title, bool timed) const {
    decltype(entries_) copy;
    {
        std::lock_guard lock(mutex_);
        copy = entries_;
    }
    std::int64_t events = 0;
    for (const auto& [key, e] : copy) {
        events += e.count;
    }
    std::ostringstream out;
    out << title << ": " << events << " events in " << copy.size() << " stacks\n";
    for (const auto& [key, e] : copy) {
        out << '\n' << e.count << " @ " << key.first;
        if (timed) {
            out << " total " << formatDuration(e.total);
        }
        out << '\n' << symbolise(key.second);
    }
    return out.str();
}

}  // namespace gui
