/*
 * Holds the process-wide allocation counters and reads them without a lock, deriving the live
 * figures by subtraction.
 */
#include "gui/sync/heap_counters.hpp"

#include <atomic>

#include "gui/sync/heap_internal.hpp"

namespace gui {

namespace heap {
// Constant-initialised, so allocations made while other static objects are constructed already
// count.
std::atomic<std::uint64_t> mallocs{0};
std::atomic<std::uint64_t> frees{0};
std::atomic<std::uint64_t> allocatedBytes{0};
std::atomic<std::uint64_t> freedBytes{0};
}  // namespace heap

HeapCounters heapCounters() {
    HeapCounters c;
    // Frees first, so a reading never shows more freed than allocated.
    c.frees = heap::frees.load(std::memory_order_relaxed);
    const std::uint64_t freed = heap::freedBytes.load(std::memory_order_relaxed);
    c.mallocs = heap::mallocs.load(std::memory_order_relaxed);
    c.totalBytes = heap::allocatedBytes.load(std::memory_order_relaxed);
    // Relaxed loads promise no order between counters; the check keeps the unsigned difference
    // from wrapping.
    c.liveObjects = c.mallocs >= c.frees ? c.mallocs - c.frees : 0;
    c.liveBytes = c.totalBytes >= freed ? c.totalBytes - freed : 0;
    return c;
}

}  // namespace gui
