// Lets a benchmark load toolkit/<name>.so from the build folder it changes
// into (bench::loadNocui), through the library's weak hook: the shipped rule
// searches the working folder only when it is the program's own, and the
// benchmarks live in bench/ below it.
#include "gui/plugin_file_internal.hpp"

namespace gui::detail {
bool searchWorkingFolder() { return true; }
}  // namespace gui::detail
