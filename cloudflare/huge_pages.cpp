#include "cloudflare/huge_pages.hpp"

#include <sys/mman.h>

#include <cstdint>

namespace cloudflare::hugepages {

void Advise(void* p, std::size_t bytes) {
    constexpr std::uintptr_t huge = std::uintptr_t{2} << 20U;
    if (bytes < MinBytes) return;
    const auto start = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t first = (start + huge - 1) / huge * huge;
    const std::uintptr_t end = (start + bytes) / huge * huge;
    // Where it does not take, the block simply keeps its small pages.
    if (end > first) (void)::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

}  // namespace cloudflare::hugepages
