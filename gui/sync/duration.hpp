// Durations and times as text: "1h2m3.5s", "1.5ms", "800µs", "12ns", "0s".
#pragma once

#include <chrono>
#include <string>

namespace gui {

std::string formatDuration(std::chrono::nanoseconds d);
// "2026-12-24 04:50:00.123456789 +0000 UTC"
std::string formatTime(std::chrono::system_clock::time_point t);

}  // namespace gui
