/*
 * Turns the second field of /proc/self/statm, a count of resident pages, into bytes; an unreadable
 * file gives 0.
 */
#include <unistd.h>

#include <cstdint>
#include <fstream>

#include "bench/tree_shape.hpp"

namespace bench {

std::int64_t residentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::int64_t size = 0;
    std::int64_t resident = 0;
    statm >> size >> resident;
    return resident * static_cast<std::int64_t>(::sysconf(_SC_PAGESIZE));
}

}  // namespace bench
