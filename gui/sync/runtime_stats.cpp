/*
 * Gathers memory figures from the operator new counters, glibc's mallinfo2 and /proc/self/status,
 * and keeps a history of heap trims that it reports in the form of garbage collection statistics.
 * releaseMemory adds to that history under releaseLock; readMemStats and readGCStats copy from it
 * under the same lock, and the text functions for those two records format the copies without it.
 * The sources are read one after another, so in a busy process the figures need not agree exactly.
 */
#include "gui/sync/runtime_stats.hpp"

#include <malloc.h>
#include <pthread.h>

#include <fstream>
#include <mutex>
#include <sstream>

#include "gui/sync/duration.hpp"
#include "gui/sync/heap_counters.hpp"
#include "gui/sync/thread_stacks.hpp"

namespace gui {

namespace {

// The releases, the newest last. Guarded by releaseLock.
struct Releases {
    // pauses and ends run in parallel: the same index means the same release, so both must be
    // appended to and trimmed together.
    std::vector<std::chrono::nanoseconds> pauses;
    std::vector<std::chrono::system_clock::time_point> ends;
    // total, residentFreed and count cover every release since start, also those whose entries
    // have left the two vectors.
    std::chrono::nanoseconds total{0};
    std::uint64_t residentFreed = 0;
    std::int64_t count = 0;
};
constexpr std::size_t keptPauses = 256;
std::mutex releaseLock;
Releases& releases() {
    static auto* r = new Releases;  // never destroyed: tasks may read it at exit
    return *r;
}

// A "Name:   123 kB" line of /proc/self/status, in bytes.
std::uint64_t statusBytes(const std::string& name) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(name + ":", 0) == 0) {
            // stoull skips the padding and stops at " kB": a value of 123 gives 123 * 1024 =
            // 125952 bytes. The colon in the match above keeps a name from matching a longer one.
            return std::stoull(line.substr(name.size() + 1)) * 1024;
        }
    }
    // A missing line or an unreadable file counts as 0, which callers cannot tell from a real
    // zero.
    return 0;
}

// The stack size a thread gets when created with default attributes; 0 if the attributes cannot be
// initialised.
std::uint64_t defaultThreadStack() {
    pthread_attr_t attr;
    std::size_t size = 0;
    if (pthread_attr_init(&attr) == 0) {
        pthread_attr_getstacksize(&attr, &size);
        pthread_attr_destroy(&attr);
    }
    return size;
}

std::uint64_t nanosSinceEpoch(std::chrono::system_clock::time_point t) {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count());
}

}  // namespace

MemStats readMemStats() {
    const HeapCounters c = heapCounters();
    const struct mallinfo2 mi = ::mallinfo2();
    MemStats m;
    m.Alloc = c.liveBytes;
    m.TotalAlloc = c.totalBytes;
    m.Mallocs = c.mallocs;
    m.Frees = c.frees;
    m.HeapAlloc = c.liveBytes;
    m.HeapObjects = c.liveObjects;
    // Blocks mapped on their own (hblkhd) lie outside the arenas, so they are added both here and
    // to HeapInuse. With arena 100, of which 30 is free, and hblkhd 50, the heap has 150, idle 30
    // and in use 70 + 50 = 120.
    m.HeapSys = mi.arena + mi.hblkhd;
    m.HeapIdle = mi.fordblks;
    m.HeapInuse = mi.uordblks + mi.hblkhd;
    m.StackInuse = statusBytes("VmStk");
    const std::uint64_t threads = threadCount();
    // VmStk covers the main thread's stack only, so each other thread is counted at the default
    // size: 5 threads with an 8 MiB default add 32 MiB. This is an estimate of address space, not
    // of resident memory. The check keeps a thread count of 0 from wrapping.
    m.StackSys = m.StackInuse + (threads > 0 ? threads - 1 : 0) * defaultThreadStack();
    m.Sys = m.HeapSys + m.StackSys;
    // Taken only now, so the slower reads of /proc above do not hold up a release being recorded.
    std::lock_guard lock(releaseLock);
    const Releases& r = releases();
    m.HeapReleased = r.residentFreed;
    m.NumGC = static_cast<std::uint32_t>(r.count);
    m.PauseTotalNs = static_cast<std::uint64_t>(r.total.count());
    m.LastGC = r.ends.empty() ? 0 : nanosSinceEpoch(r.ends.back());
    return m;
}

std::string memStatsText(const MemStats& m) {
    std::ostringstream o;
    o << std::boolalpha;
    o << "alloc: " << m.Alloc << " bytes\n";
    o << "total-alloc: " << m.TotalAlloc << " bytes\n";
    o << "sys: " << m.Sys << " bytes\n";
    o << "lookups: " << m.Lookups << '\n';
    o << "mallocs: " << m.Mallocs << '\n';
    o << "frees: " << m.Frees << '\n';
    o << "heap-alloc: " << m.HeapAlloc << " bytes\n";
    o << "heap-sys: " << m.HeapSys << " bytes\n";
    o << "heap-idle: " << m.HeapIdle << " bytes\n";
    o << "heap-in-use: " << m.HeapInuse << " bytes\n";
    o << "heap-released: " << m.HeapReleased << " bytes\n";
    o << "heap-objects: " << m.HeapObjects << '\n';
    o << "stack-in-use: " << m.StackInuse << " bytes\n";
    o << "stack-sys " << m.StackSys << " bytes\n";
    o << "next-gc: when heap-alloc >= " << m.NextGC << " bytes\n";
    o << "last-gc: " << m.LastGC << " ns\n";
    o << "gc-pause: " << m.PauseTotalNs << " ns\n";
    o << "num-gc: " << m.NumGC << '\n';
    o << "enable-gc: " << m.EnableGC << '\n';
    o << "debug-gc: " << m.DebugGC << '\n';
    return o.str();
}

std::string runtimeReadMemStats() { return memStatsText(readMemStats()); }

// Has malloc return free memory to the system and records how long that took and how far the
// resident size fell. The trim and both size readings run before the lock is taken, so readers of
// the history wait only for the bookkeeping.
void releaseMemory() {
    const std::uint64_t before = statusBytes("VmRSS");
    const auto start = std::chrono::steady_clock::now();
    ::malloc_trim(0);
    const auto took =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
    const auto end = std::chrono::system_clock::now();
    const std::uint64_t after = statusBytes("VmRSS");
    std::lock_guard lock(releaseLock);
    Releases& r = releases();
    r.total += took;
    ++r.count;
    // Other threads may allocate during the trim and leave the resident size larger than before;
    // such a release adds 0 instead of a wrapped difference.
    r.residentFreed += before > after ? before - after : 0;
    r.pauses.push_back(took);
    r.ends.push_back(end);
    // Each call appends one entry, so removing one is enough to stay at the limit: the 257th
    // release pushes out the first.
    if (r.pauses.size() > keptPauses) {
        // The count stays in total; only the history is bounded.
        r.pauses.erase(r.pauses.begin());
        r.ends.erase(r.ends.begin());
    }
}

GCStats readGCStats() {
    std::lock_guard lock(releaseLock);
    const Releases& r = releases();
    GCStats s;
    s.NumGC = r.count;
    s.PauseTotal = r.total;
    // Reversed on the way out, so readers get the newest first: pauses stored as 1, 2, 3 come back
    // as 3, 2, 1. The end times are reversed too, which keeps the indexes paired.
    s.Pause.assign(r.pauses.rbegin(), r.pauses.rend());
    s.PauseEnd.assign(r.ends.rbegin(), r.ends.rend());
    if (!r.ends.empty()) {
        s.LastGC = r.ends.back();
    }
    return s;
}

namespace {
std::string durations(const std::vector<std::chrono::nanoseconds>& v) {
    std::string out = "[";
    // The separator goes before every element but the first, so an empty list gives "[]".
    for (std::size_t i = 0; i < v.size(); ++i) {
        out += (i ? " " : "") + formatDuration(v[i]);
    }
    return out + "]";
}
std::string times(const std::vector<std::chrono::system_clock::time_point>& v) {
    std::string out = "[";
    for (std::size_t i = 0; i < v.size(); ++i) {
        out += (i ? " " : "") + formatTime(v[i]);
    }
    return out + "]";
}
}  // namespace

// The whole record on one line in braces, while gcStatsText writes one labelled line per field;
// both share the list helpers above.
std::string gcStatsRecord(const GCStats& s) {
    return "{LastGC:" + formatTime(s.LastGC) + " NumGC:" + std::to_string(s.NumGC) +
           " PauseTotal:" + formatDuration(s.PauseTotal) + " Pause:" + durations(s.Pause) +
           " PauseEnd:" + times(s.PauseEnd) + " PauseQuantiles:" + durations(s.PauseQuantiles) + "}";
}

std::string gcStatsText(const GCStats& s) {
    std::string o;
    o += "LastGC: " + formatTime(s.LastGC) +
         " // std::chrono::system_clock::time_point time of last collection\n";
    o += "NumGC: " + std::to_string(s.NumGC) + " // number of garbage collections\n";
    o += "PauseTotal: " + formatDuration(s.PauseTotal) + " // total pause for all collections\n";
    o += "Pause: " + durations(s.Pause) +
         " // std::vector<std::chrono::nanoseconds> pause history, most recent first\n";
    o +=
        "PauseEnd: " + times(s.PauseEnd) +
        " // std::vector<std::chrono::system_clock::time_point> pause end times history, most recent first\n";
    o += "PauseQuantiles: " + durations(s.PauseQuantiles) + " // std::vector<std::chrono::nanoseconds>\n";
    return o;
}

std::string heapProfile() {
    // These counters see operator new only, whereas mallinfo2 also covers direct malloc calls, so
    // the two sections are not expected to match.
    const HeapCounters c = heapCounters();
    const struct mallinfo2 mi = ::mallinfo2();
    std::ostringstream o;
    o << "heap profile: " << c.liveObjects << ": " << c.liveBytes << " [" << c.mallocs << ": " << c.totalBytes
      << "] (live objects: live bytes [allocations: bytes allocated] since start, from operator new)\n\n";
    o << "# glibc malloc arenas (mallinfo2)\n";
    o << "# arena = " << mi.arena << "\n";
    o << "# ordblks = " << mi.ordblks << "\n";
    o << "# hblks = " << mi.hblks << "\n";
    o << "# hblkhd = " << mi.hblkhd << "\n";
    o << "# uordblks = " << mi.uordblks << "\n";
    o << "# fordblks = " << mi.fordblks << "\n";
    o << "# keepcost = " << mi.keepcost << "\n";
    o << "\n# /proc/self/status\n";
    for (const char* k : {"VmPeak", "VmSize", "VmHWM", "VmRSS", "RssAnon", "VmData", "VmStk"}) {
        // Each key reopens and rescans the status file, so the values come from slightly different
        // moments; a key the kernel does not list prints as 0.
        o << "# " << k << " = " << statusBytes(k) << "\n";
    }
    return o.str();
}

}  // namespace gui
