#include "gui/log/log.hpp"

#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

#include "gui/log/stdout.hpp"
#include "gui/toolkit/write_all.hpp"

#if defined(BREL_SANITIZER_BUILD) && !defined(BREL_TSAN_BUILD)
#include <sanitizer/lsan_interface.h>
#endif

namespace gui {
namespace {

// The prefix. Every library message sets it, so the common case (unchanged)
// must cost no lock: readers load the pointer, a writer with another text
// points it at that text. A reader may still hold an old text, so texts are
// kept until the process ends, each distinct one once: a program that
// alternates between two prefixes keeps two texts, however often it switches.
struct WhereTexts {
    std::atomic<const std::string*> current{nullptr};
    std::mutex mutex;                          // guards texts, serialises writers
    std::set<std::string, std::less<>> texts;  // node-based: a text never moves
};
WhereTexts& whereTexts() {
    static auto* w = [] {
        auto* t = new WhereTexts;  // never destroyed: threads log until the end
        t->current = &*t->texts.emplace("gui/log").first;
        return t;
    }();
    return *w;
}

// Serialises whole lines on standard error.
std::mutex& lineMutex() {
    static auto* m = new std::mutex;
    return *m;
}

// How long the end waits for standard output's last bytes: a pipe nobody
// reads keeps what fits, and the program still ends.
constexpr std::chrono::milliseconds flushLimit{1000};

// The last exit handler: registered before any plug-in can register its own,
// so a toolkit has given the terminal back before anything waits on a
// reader. A thread stuck writing standard output holds its stream's lock for
// good, so the flush runs on a helper and is waited for with a bound.
void flushAtEnd() {
    struct Flush {
        std::mutex mutex;  // guards done
        std::condition_variable ended;
        bool done = false;
    };
    auto* f = new Flush;  // never freed: the helper may outlive the process's end
    try {
        std::thread([f] {
            std::fflush(nullptr);
            std::lock_guard lock(f->mutex);
            f->done = true;
            f->ended.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return;  // no thread to spare: better unflushed than never ended
    }
    std::unique_lock lock(f->mutex);
    if (f->ended.wait_for(lock, flushLimit, [f] { return f->done; })) {
        return;
    }
    std::string line;
    logdetail::appendLine(line,
                          "brel/gui exit: standard output is not being read; what did not fit is dropped");
    writeWithin(STDERR_FILENO, line, std::chrono::steady_clock::now() + flushLimit / 4);
}
[[maybe_unused]] const bool flushRegistered = std::at_quick_exit(flushAtEnd) == 0;

}  // namespace

std::string Where() { return *whereTexts().current.load(std::memory_order_acquire); }

void SetWhere(std::string_view where) {
    auto& w = whereTexts();
    if (*w.current.load(std::memory_order_acquire) == where) {
        return;
    }
    std::lock_guard lock(w.mutex);
    auto it = w.texts.find(where);
    if (it == w.texts.end()) {
        it = w.texts.emplace(where).first;
    }
    w.current.store(&*it, std::memory_order_release);
}

namespace logdetail {

void appendLine(std::string& out, std::string_view text) {
    // The stamp changes once a second; formatting it (and the time zone
    // look-up behind localtime_r) for every line would cost more than the line.
    thread_local std::time_t stampTime = -1;
    thread_local char stamp[32];
    thread_local std::size_t n = 0;
    const std::time_t now = std::time(nullptr);
    if (now != stampTime) {
        std::tm local{};
        localtime_r(&now, &local);
        n = std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S ", &local);
        stampTime = now;
    }
    out.append(stamp, n);
    out.append(text);
    out += '\n';
}

void writeLines(std::string_view lines) {
    if (lines.empty()) {
        return;
    }
    std::lock_guard lock(lineMutex());
    writeAll(STDERR_FILENO, lines);  // nowhere left to report a failing standard error
}

void writeLine(std::string_view text) {
    std::string line;
    line.reserve(32 + text.size());
    appendLine(line, text);
    writeLines(line);
}

void writeDeepDump(const std::string& text) { WriteStdout(text + "\n"); }

void endProcess(int status) {
    static std::atomic<bool> ending{false};
    static thread_local bool endingHere = false;
    if (endingHere) {
        ::_exit(status);  // an exit handler ended again: the handlers have had their turn
    }
    endingHere = true;
    if (ending.exchange(true)) {
        for (;;) {
            ::pause();  // quick_exit twice at once is undefined; the first one ends us
        }
    }
    // No flush here: flushAtEnd runs after the plug-ins' handlers, with a bound.
#if defined(BREL_SANITIZER_BUILD) && !defined(BREL_TSAN_BUILD)
    // quick_exit skips the hook that would run the leak check.
    __lsan_do_leak_check();
#endif
    std::quick_exit(status);
}

__attribute__((weak)) void pause(std::chrono::milliseconds d) {
    // The default timer slack (50 µs) would add to every 20 ms pause after a
    // send; the setting is per thread, so it is made once on each.
    thread_local const bool precise = ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL) == 0;
    (void)precise;
    std::this_thread::sleep_for(d);
}

}  // namespace logdetail

namespace logfmt {

std::string formatDouble(double v) {
    if (std::isnan(v)) {
        return "NaN";
    }
    if (std::isinf(v)) {
        return v > 0 ? "+Inf" : "-Inf";
    }
    // Shortest digits that read back as the same number; exponent form only
    // for very large or very small magnitudes.
    char buf[64];
    const double mag = std::fabs(v);
    const bool sci = mag != 0 && (mag < 1e-4 || mag >= 1e21);
    const auto r = std::to_chars(buf, buf + sizeof buf, v,
                                 sci ? std::chars_format::scientific : std::chars_format::fixed);
    return {buf, r.ptr};
}

std::string formatAddress(const void* p) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%p", p);
    return buf;
}

}  // namespace logfmt
}  // namespace gui
