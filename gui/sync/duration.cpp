/*
 * Formats durations and wall-clock times as text. formatDuration uses a single unit below one
 * second and hours, minutes and seconds from there on; decimal writes the fraction in integer
 * arithmetic, so no digit is lost to rounding.
 */
#include "gui/sync/duration.hpp"

#include <cstdint>
#include <cstdio>
#include <ctime>

namespace gui {

namespace {
// value / unit with the fraction's trailing zeros dropped.
std::string decimal(std::uint64_t value, std::uint64_t unit, int digits) {
    std::string s = std::to_string(value / unit);
    std::uint64_t frac = value % unit;
    if (frac == 0) {
        return s;
    }
    // Filled from the last digit back, so leading zeros survive: 1050 over 1000 with 3 digits
    // leaves 50, becomes "050" and ends as "1.05". digits must equal the number of zeros in unit.
    std::string f(static_cast<std::size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i) {
        f[static_cast<std::size_t>(i)] = static_cast<char>('0' + frac % 10);
        frac /= 10;
    }
    while (!f.empty() && f.back() == '0') {
        f.pop_back();
    }
    return s + "." + f;
}
}  // namespace

std::string formatDuration(std::chrono::nanoseconds d) {
    const bool negative = d.count() < 0;
    const auto ns = static_cast<std::uint64_t>(negative ? -d.count() : d.count());
    std::string out = negative ? "-" : "";
    if (ns == 0) {
        return "0s";
    }
    if (ns < 1'000) {
        return out + std::to_string(ns) + "ns";
    }
    if (ns < 1'000'000) {
        return out + decimal(ns, 1'000, 3) + "µs";
    }
    if (ns < 1'000'000'000) {
        return out + decimal(ns, 1'000'000, 6) + "ms";
    }
    // 3723.5 seconds give 1 hour, 62 % 60 = 2 minutes and 3.5 seconds. Once hours are written,
    // zero minutes are too, so one hour reads "1h0m0s".
    const std::uint64_t hours = ns / 3'600'000'000'000ULL;
    const std::uint64_t minutes = (ns / 60'000'000'000ULL) % 60;
    if (hours > 0) {
        out += std::to_string(hours) + "h";
    }
    if (hours > 0 || minutes > 0) {
        out += std::to_string(minutes) + "m";
    }
    return out + decimal(ns % 60'000'000'000ULL, 1'000'000'000, 9) + "s";
}

std::string formatTime(std::chrono::system_clock::time_point t) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
    const auto secs = static_cast<std::time_t>(ns / 1'000'000'000);
    std::tm tm{};
    // Fills the local tm, so concurrent calls share no buffer.
    gmtime_r(&secs, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%09lld +0000 UTC", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  static_cast<long long>(ns % 1'000'000'000));
    return buf;
}

}  // namespace gui
