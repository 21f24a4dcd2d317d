// Counters kept by the program's replaced global operator new and delete:
// every C++ allocation of the process (plug-ins included) goes through them.
#pragma once

#include <cstdint>

namespace gui {

struct HeapCounters {
    std::uint64_t mallocs = 0;     // objects allocated since start
    std::uint64_t frees = 0;       // objects freed since start
    std::uint64_t totalBytes = 0;  // bytes allocated since start, freed or not
    std::uint64_t liveBytes = 0;   // bytes of objects not yet freed
    std::uint64_t liveObjects = 0;
};

// One reading of the counters. Each counter is exact on its own; read while
// other threads allocate, they may be a few allocations apart.
HeapCounters heapCounters();

}  // namespace gui
