// Replaces the library's weak send pause with none, so a figure shows the
// library's own cost and not the 20 ms it waits after each send by design.
#include "gui/dispatch_internal.hpp"

namespace gui::detail {
double sendPauseSeconds() { return 0.0; }
}  // namespace gui::detail
