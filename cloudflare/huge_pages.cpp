#include "cloudflare/huge_pages.hpp"

#include <sys/mman.h>

#include <cstdint>

namespace cloudflare::hugepages {

void Advise(void* p, std::size_t bytes) {
    constexpr std::size_t huge = std::size_t{2} << 20U;
    if (bytes < MinBytes) return;
    // From the first 2 MiB boundary in the block to the last one.
    const std::size_t misalign = reinterpret_cast<std::uintptr_t>(p) % huge;
    const std::size_t lead = misalign == 0 ? 0 : huge - misalign;
    if (bytes <= lead) return;
    const std::size_t length = (bytes - lead) / huge * huge;
    // Where it does not take, the block simply keeps its small pages.
    if (length > 0) (void)::madvise(static_cast<char*>(p) + lead, length, MADV_HUGEPAGE);
}

}  // namespace cloudflare::hugepages
