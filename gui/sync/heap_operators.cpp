// The replaced global allocation functions. They allocate with malloc, as
// the standard library's do, and count with relaxed atomics: the counters
// order nothing, so no fence is paid on the allocation path. The size
// counted is the allocator's usable size, on both sides, so what a delete
// takes away is exactly what its new added.
//
// A file of their own, pulled into every program on the library by the
// --undefined link option on brel_heap_counting (gui/CMakeLists.txt): without
// it a sanitizer's runtime, linked first, would supply the operators and the
// counters would stay at zero.
#include <malloc.h>

#include <cstdlib>
#include <new>

#include "gui/sync/heap_internal.hpp"

namespace gui {

namespace {

void counted(void* p) {
    heap::mallocs.fetch_add(1, std::memory_order_relaxed);
    heap::allocatedBytes.fetch_add(::malloc_usable_size(p), std::memory_order_relaxed);
}

void* allocate(std::size_t size) {
    if (size == 0) {
        size = 1;
    }
    for (;;) {
        if (void* p = std::malloc(size)) {
            counted(p);
            return p;
        }
        std::new_handler h = std::get_new_handler();
        if (h == nullptr) {
            return nullptr;
        }
        h();
    }
}

void* allocateAligned(std::size_t size, std::align_val_t align) {
    const auto a = static_cast<std::size_t>(align);
    if (size == 0) {
        size = 1;
    }
    for (;;) {
        void* p = nullptr;
        if (::posix_memalign(&p, a < sizeof(void*) ? sizeof(void*) : a, size) == 0) {
            counted(p);
            return p;
        }
        std::new_handler h = std::get_new_handler();
        if (h == nullptr) {
            return nullptr;
        }
        h();
    }
}

void release(void* p) noexcept {
    if (p == nullptr) {
        return;
    }
    heap::frees.fetch_add(1, std::memory_order_relaxed);
    heap::freedBytes.fetch_add(::malloc_usable_size(p), std::memory_order_relaxed);
    std::free(p);
}

void* orThrow(void* p) {
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}
}  // namespace

}  // namespace gui

extern "C" const int brel_heap_counting = 1;

#include "gui/sync/allocation_operators.inc"
