// The global allocation functions without the library's counters, for the
// benchmark that measures what the counters cost: defining brel_heap_counting
// here keeps the library's counting operators out of this program.
#include <cstdlib>
#include <new>

extern "C" const int brel_heap_counting = 0;

namespace gui {
namespace {
void* allocate(std::size_t size) { return std::malloc(size == 0 ? 1 : size); }
void* allocateAligned(std::size_t size, std::align_val_t align) {
    void* p = nullptr;
    const auto a = static_cast<std::size_t>(align);
    return ::posix_memalign(&p, a < sizeof(void*) ? sizeof(void*) : a, size == 0 ? 1 : size) == 0 ? p
                                                                                                  : nullptr;
}
void release(void* p) noexcept { std::free(p); }
void* orThrow(void* p) {
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}
}  // namespace
}  // namespace gui

#include "gui/sync/allocation_operators.inc"
