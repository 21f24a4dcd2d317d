// The stacks of every thread of the process, for the profiles and the crash
// report.
//
// Another thread's stack is taken by a signal sent to that thread alone: its
// handler runs only async-signal-safe code (no allocation, no lock: it
// unwinds into a slot of a buffer allocated once), and the frames are named
// here, outside the handler. A thread that blocks the signal, never answers
// within the time-out or ends meanwhile is listed without a stack.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

#include "gui/sync/stack_profile.hpp"

namespace gui {

struct ThreadStack {
    enum class Status { Captured, SignalBlocked, NoAnswer, Ended };
    pid_t tid = 0;
    std::string name;  // the kernel's thread name
    Status status = Status::Captured;
    Frames frames;  // innermost first; empty unless Captured
};

// The number of threads of the process now.
std::size_t threadCount();
// Every thread's stack, the calling thread's included. Any thread; never
// from a signal handler.
std::vector<ThreadStack> captureAllThreads();
// The profile of all threads: each distinct stack once, with how many
// threads share it, then the threads listed without a stack.
std::string allThreadsProfile();
// Every thread with its own stack, for the crash report.
std::string allThreadStacks();

}  // namespace gui
