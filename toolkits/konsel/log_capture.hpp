// Standard error (and standard output, when it is the terminal konsel draws
// on) redirected into a pipe while konsel owns the terminal, so log lines
// never land on the screen. A drain thread empties the pipe at once, so a
// stalled screen never blocks a logging thread; at restore everything caught
// is written to the original standard error.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>

namespace konsel {

class LogCapture {
public:
    // Redirects the descriptors and starts the drain thread, which writes
    // wakeFd (an eventfd) after each read. False, with nothing changed, if the
    // pipe cannot be made. Called once, on the loading thread.
    bool start(int wakeFd, bool alsoStdout);

    // Bytes caught since the last call. UI thread.
    std::string takeNew();

    // Puts the descriptors back, waits (bounded) for the drain thread to
    // reach the pipe's end and gives back everything caught: on standard
    // error, or, past 50 lines, whole to the log file (0600) with the last 20
    // lines and one naming the file on standard error. Once; any thread.
    void stop();

    // Where a long log goes: $XDG_STATE_HOME/brel/<program>.log (by default
    // under ~/.local/state); empty without a home. Loading thread.
    static std::string logFilePath();

private:
    void drain(int fd);

    int savedErr_ = -1;
    int savedOut_ = -1;
    int wakeFd_ = -1;
    std::string logFile_;  // set by start
    std::mutex mutex_;     // guards everything below
    std::condition_variable ended_;
    std::string all_;    // every byte, for the restore
    std::string fresh_;  // not yet taken by the UI
    bool done_ = false;
    bool stopped_ = false;
};

}  // namespace konsel
