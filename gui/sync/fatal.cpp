#include "gui/sync/fatal.hpp"

#include <unistd.h>

#include <atomic>
#include <boost/stacktrace.hpp>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <sstream>

#include "gui/sync/thread_stacks.hpp"
#include "gui/toolkit/write_all.hpp"

namespace gui {

struct Fatal::Frames {
    boost::stacktrace::stacktrace trace;
};

namespace {
std::string format(const boost::stacktrace::stacktrace& trace) {
    std::ostringstream out;
    out << trace;
    return out.str();
}

}  // namespace

// Skip this constructor's own frame so the stack starts where it was raised.
Fatal::Fatal(std::string message)
    : message_(std::move(message)),
      frames_(std::make_shared<const Frames>(Frames{boost::stacktrace::stacktrace(1, 256)})) {}

std::string Fatal::stack() const { return frames_ ? format(frames_->trace) : std::string(); }

std::vector<std::string> Fatal::functions() const {
    std::vector<std::string> out;
    if (frames_) {
        for (const auto& f : frames_->trace) {
            std::string name = f.name();
            out.push_back(name.empty() ? "??" : std::move(name));
        }
    }
    return out;
}

namespace {
std::atomic<CrashDetail> crashDetailSetting{CrashDetail::Single};
}  // namespace

void setCrashDetail(CrashDetail d) { crashDetailSetting.store(d); }
CrashDetail crashDetail() { return crashDetailSetting.load(); }

std::optional<Fatal> catchFatal(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const Fatal& f) {
        return f;
    }
    return std::nullopt;
}

std::string currentStack() { return format(boost::stacktrace::stacktrace(1, 256)); }

void terminateWithStack() {
    std::string report;
    if (auto e = std::current_exception()) {
        try {
            std::rethrow_exception(e);
        } catch (const Fatal& f) {
            report = "fatal error: " + f.message() + "\n\nraised at:\n" + f.stack();
        } catch (const std::exception& x) {
            report = "fatal error: uncaught exception: " + std::string(x.what()) + "\n\nterminated at:\n" +
                     currentStack();
        } catch (...) {
            report = "fatal error: uncaught exception of unknown type\n\nterminated at:\n" + currentStack();
        }
    } else {
        report = "fatal error: terminate called without an exception\n\nterminated at:\n" + currentStack();
    }
    if (crashDetail() == CrashDetail::All) {
        report += "\nall threads:\n" + allThreadStacks();
    }
    // Bounded: standard error may be a pipe nobody reads. Standard output is
    // flushed by the last exit handler, after a toolkit gave the terminal back.
    writeWithin(STDERR_FILENO, report, std::chrono::steady_clock::now() + std::chrono::seconds(1));
    // quick_exit, so plug-ins that registered a terminal restore still run it.
    std::quick_exit(2);
}

void installTerminateHandler() { std::set_terminate(terminateWithStack); }

}  // namespace gui
