#include "tests/support/test_hooks.hpp"

#include <atomic>

namespace gui {
namespace {
// Unit tests run with no pause unless they ask for one.
std::atomic<double> pauseSeconds{0.0};
}  // namespace

namespace detail {
// Replaces the library's weak definition in test binaries.
double sendPauseSeconds() { return pauseSeconds.load(); }
}  // namespace detail

namespace testing {
void setSendPause(double seconds) { pauseSeconds.store(seconds); }
}  // namespace testing
}  // namespace gui
