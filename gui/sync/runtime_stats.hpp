// The process's memory figures and the release of free memory to the
// system, which this program counts as its collection (it has no collector).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace gui {

struct MemStats {
    std::uint64_t Alloc = 0;       // live bytes (operator new counters)
    std::uint64_t TotalAlloc = 0;  // bytes allocated since start
    std::uint64_t Sys = 0;         // HeapSys + StackSys
    std::uint64_t Lookups = 0;     // always 0: no run time looks pointers up
    std::uint64_t Mallocs = 0;
    std::uint64_t Frees = 0;
    std::uint64_t HeapAlloc = 0;     // = Alloc
    std::uint64_t HeapSys = 0;       // mallinfo2: arena + hblkhd
    std::uint64_t HeapIdle = 0;      // mallinfo2: fordblks
    std::uint64_t HeapInuse = 0;     // mallinfo2: uordblks + hblkhd
    std::uint64_t HeapReleased = 0;  // resident bytes the releases gave back, in all
    std::uint64_t HeapObjects = 0;   // live objects
    std::uint64_t StackInuse = 0;    // /proc/self/status VmStk
    std::uint64_t StackSys = 0;      // VmStk + threads × default thread stack size
    std::uint64_t NextGC = 0;        // always 0: nothing starts a release by size
    std::uint64_t LastGC = 0;        // ns since 1970 of the last release; 0 before
    std::uint64_t PauseTotalNs = 0;
    std::uint32_t NumGC = 0;
    bool EnableGC = true;  // glibc's free trims the heap top by itself
    bool DebugGC = false;
};

MemStats readMemStats();
// The twenty lines of the memory statistics text.
std::string memStatsText(const MemStats& m);
std::string runtimeReadMemStats();

// Returns free heap memory to the system (malloc_trim) and counts it as one
// collection: its time, its duration. Any thread.
void releaseMemory();

struct GCStats {
    std::chrono::system_clock::time_point LastGC{};
    std::int64_t NumGC = 0;
    std::chrono::nanoseconds PauseTotal{0};
    std::vector<std::chrono::nanoseconds> Pause;                  // most recent first
    std::vector<std::chrono::system_clock::time_point> PauseEnd;  // most recent first
    std::vector<std::chrono::nanoseconds> PauseQuantiles;         // filled only on request
};
// A fresh record; the quantiles are left empty.
GCStats readGCStats();
// The record in full, for the log.
std::string gcStatsRecord(const GCStats& s);
// The six lines of the collector view.
std::string gcStatsText(const GCStats& s);

// Allocation figures of the heap: the operator new counters and glibc's
// arena figures.
std::string heapProfile();

}  // namespace gui
