// Transparent huge pages for one large block that is about to be filled from
// its start: one fault per 2 MiB instead of one per 4 KiB.
#pragma once

#include <cstddef>

namespace cloudflare::hugepages {

// Asks for huge pages over the whole 2 MiB pages inside [p, p + bytes), when
// the block is large enough for it (MinBytes); advice only, ignored where the
// system does not give huge pages. Call before the block is first written.
void Advise(void* p, std::size_t bytes);

// Below this a block keeps its small pages: a huge page is faulted in whole,
// so the last one, partly filled, may hold up to 2 MiB never used, which for
// a small block weighs more than the faults saved.
inline constexpr std::size_t MinBytes = std::size_t{16} << 20U;

}  // namespace cloudflare::hugepages
