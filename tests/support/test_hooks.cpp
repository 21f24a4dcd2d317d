#include "tests/support/test_hooks.hpp"

#include <atomic>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>

namespace gui {
namespace {
// Unit tests run with no send pause unless they ask for one.
std::atomic<double> pauseSeconds{0.0};
std::atomic<bool> realPauses{false};
std::mutex pausesMutex;  // guards recorded
std::vector<std::chrono::milliseconds> recorded;
}  // namespace

namespace detail {
// Replaces the library's weak definition in test binaries.
double sendPauseSeconds() { return pauseSeconds.load(); }
}  // namespace detail

namespace logdetail {
// Replaces the library's weak definition: record, and pause only on request.
void pause(std::chrono::milliseconds d) {
    {
        std::lock_guard lock(pausesMutex);
        recorded.push_back(d);
    }
    if (realPauses.load()) {
        std::this_thread::sleep_for(d);
    }
}
}  // namespace logdetail

namespace testing {
void setSendPause(double seconds) { pauseSeconds.store(seconds); }
void setRealPauses(bool real) { realPauses.store(real); }

std::vector<std::chrono::milliseconds> pauses() {
    std::lock_guard lock(pausesMutex);
    return recorded;
}

std::vector<std::string> stderrLines(const std::string& captured) {
    static const std::regex stamp(R"(^\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} )");
    std::vector<std::string> lines;
    std::istringstream in(captured);
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_search(line, m, stamp)) {
            lines.push_back(line.substr(m.length(0)));
        } else {
            lines.push_back("NO STAMP: " + line);
        }
    }
    return lines;
}
}  // namespace testing
}  // namespace gui
