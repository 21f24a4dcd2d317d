// The unrecoverable error: a programming error the library cannot go on from.
//
// It records the stack where it was raised. Uncaught, the terminate handler
// (installed by the library's start-up) writes its message and that stack to
// standard error and ends the process with status 2.
#pragma once

#include <exception>
#include <memory>
#include <string>

namespace gui {

class Fatal : public std::exception {
public:
    explicit Fatal(std::string message);
    const char* what() const noexcept override { return message_.c_str(); }
    // The stack at the point of construction, one frame per line, with
    // demangled names and file:line where known.
    std::string stack() const;

private:
    struct Frames;
    std::string message_;
    std::shared_ptr<const Frames> frames_;
};

// Writes the message and stack of the exception in flight (or of the current
// thread when there is none) and ends the process with status 2.
[[noreturn]] void terminateWithStack();
void installTerminateHandler();

// The stack of the calling thread, formatted as Fatal::stack().
std::string currentStack();

}  // namespace gui
