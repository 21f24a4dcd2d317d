// Standard output: the few lines the program writes there.
#pragma once

#include <string_view>

namespace gui {

// [any thread] Writes text to standard output as it is and flushes. When
// standard output fails (a pipe whose reader has gone: SIGPIPE is ignored),
// one logError line says so and what follows for standard output is dropped;
// the program goes on.
void WriteStdout(std::string_view text);

}  // namespace gui
