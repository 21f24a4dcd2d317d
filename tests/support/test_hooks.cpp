#include "tests/support/test_hooks.hpp"

#include <atomic>
#include <mutex>
#include <sstream>
#include <thread>

namespace gui {
namespace {
// Unit tests run with no send pause unless they ask for one.
std::atomic<double> pauseSeconds{0.0};
std::atomic<bool> realPauses{false};
// Test binaries keep their plug-ins in working folders of their own.
std::atomic<bool> workingFolderSearched{true};
// Library threads (the watchdog, callbacks) may pause until the process ends,
// after static destructors: so the record lives on the heap, never destroyed.
struct Recorded {
    std::mutex mutex;  // guards pauses
    std::vector<std::chrono::milliseconds> pauses;
};
Recorded& recorded() {
    static auto* r = new Recorded;
    return *r;
}
}  // namespace

namespace detail {
// Replaces the library's weak definition in test binaries.
double sendPauseSeconds() { return pauseSeconds.load(); }
// Replaces the library's weak definition: searched unless a test says no.
bool searchWorkingFolder() { return workingFolderSearched.load(); }
}  // namespace detail

namespace logdetail {
// Replaces the library's weak definition: record, and pause only on request.
void pause(std::chrono::milliseconds d) {
    {
        std::lock_guard lock(recorded().mutex);
        recorded().pauses.push_back(d);
    }
    if (realPauses.load()) {
        std::this_thread::sleep_for(d);
    }
}
}  // namespace logdetail

namespace testing {
void setSendPause(double seconds) { pauseSeconds.store(seconds); }
void setRealPauses(bool real) { realPauses.store(real); }
void setWorkingFolderSearched(bool searched) { workingFolderSearched.store(searched); }

std::vector<std::chrono::milliseconds> pauses() {
    std::lock_guard lock(recorded().mutex);
    return recorded().pauses;
}

namespace {
// "YYYY/MM/DD HH:MM:SS " at the start of a line.
bool hasStamp(const std::string& line) {
    static constexpr std::string_view form = "dddd/dd/dd dd:dd:dd ";
    if (line.size() < form.size()) {
        return false;
    }
    for (std::size_t i = 0; i < form.size(); ++i) {
        const bool digit = line[i] >= '0' && line[i] <= '9';
        if (form[i] == 'd' ? !digit : line[i] != form[i]) {
            return false;
        }
    }
    return true;
}
}  // namespace

std::vector<std::string> stderrLines(const std::string& captured) {
    std::vector<std::string> lines;
    std::istringstream in(captured);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(hasStamp(line) ? line.substr(20) : "NO STAMP: " + line);
    }
    return lines;
}
}  // namespace testing
}  // namespace gui
