// A small process that gives the terminal back when the program ends in a
// way no handler of ours sees (_exit, a fatal signal, a crash).
//
// Double-forked into a session of its own, it blocks reading a pipe whose
// write end only the program holds (close-on-exec, so programs it runs do not
// keep it open). At the pipe's end it restores the terminal unless the last
// word it got was "clean".
#pragma once

#include <termios.h>

namespace konsel {

class Guard {
public:
    // Starts the guard for terminal descriptor tty, which must still be in
    // the modes `original` describes. False if it could not be started.
    // Loading thread.
    bool start(int tty, const termios& original);

    // The terminal is ours again (dirty) / given back (clean). Any thread.
    void dirty();
    void clean();

private:
    void say(char c);

    int pipe_ = -1;
};

// What the guard writes to give a terminal back: mouse reporting off, the
// main screen, a visible cursor, normal keypad and attributes.
inline constexpr char terminalResetSequence[] =
    "\033[?1000l\033[?1002l\033[?1003l\033[?1006l\033[?1015l\033[?1049l\033[?25h\033[?1l\033>\033[0m";

}  // namespace konsel
