// The unrecoverable error: a programming error the library cannot go on from.
//
// It records the stack where it was raised. Uncaught, the terminate handler
// (installed by the library's start-up) writes its message and that stack to
// standard error and ends the process with status 2.
//
// It deliberately derives from nothing: an application callback that catches
// std::exception around its own HTTP or JSON work must not swallow a
// programming error of the library and go on. Only catchFatal and the
// terminate handler catch it (and a catch (...) that rethrows).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gui {

class Fatal final {
public:
    explicit Fatal(std::string message);
    const std::string& message() const noexcept { return message_; }
    // The stack at the point of construction, one frame per line, with
    // demangled names and file:line where known.
    std::string stack() const;
    // The fully qualified function name of each frame of that stack,
    // innermost first ("??" where unknown).
    std::vector<std::string> functions() const;

private:
    struct Frames;
    std::string message_;
    std::shared_ptr<const Frames> frames_;
};

// The fault catcher: runs fn on the calling thread and gives back the
// unrecoverable error it raised, message and stack; nothing when fn returned.
// Any other exception passes through unchanged.
std::optional<Fatal> catchFatal(const std::function<void()>& fn);

// Writes the message and stack of the exception in flight (or of the current
// thread when there is none) and ends the process with status 2.
[[noreturn]] void terminateWithStack();
void installTerminateHandler();

// The stack of the calling thread, formatted as Fatal::stack().
std::string currentStack();

// How much a crash report shows: the failing thread's stack, or every
// thread's (set by the run-time internals view).
enum class CrashDetail { Single, All };
void setCrashDetail(CrashDetail d);
CrashDetail crashDetail();

}  // namespace gui
