// The counters the replaced allocation functions keep (heap_operators.cpp).
#pragma once

#include <atomic>
#include <cstdint>

namespace gui::heap {

// Relaxed: each counts on its own and orders nothing.
extern std::atomic<std::uint64_t> mallocs;
extern std::atomic<std::uint64_t> frees;
extern std::atomic<std::uint64_t> allocatedBytes;
extern std::atomic<std::uint64_t> freedBytes;

}  // namespace gui::heap
