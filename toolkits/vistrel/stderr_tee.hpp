// Standard error, fed to the log view without being taken from the terminal:
// fd 2 becomes a pipe, and a thread of its own copies everything from it to
// the original standard error first and then to the view.
#pragma once

#include <functional>
#include <string_view>

namespace vistrel {

class StderrTee {
public:
    using Sink = std::function<void(std::string_view)>;
    // Puts the pipe in place and starts the copying thread; returns null (and
    // leaves fd 2 alone) if it cannot. Never destroyed.
    static StderrTee* start(Sink sink);
    // [any thread] At process end: fd 2 is the original again, and what was
    // still in the pipe is written to it, so no last line is lost.
    void restore();

private:
    StderrTee(int readFd, int original, Sink sink);
    void run();

    const int readFd_;
    const int original_;
    Sink sink_;
};

}  // namespace vistrel
