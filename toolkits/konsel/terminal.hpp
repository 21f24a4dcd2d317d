// The terminal konsel draws on: /dev/tty through ncursesw's newterm, so the
// program's standard output and error stay what they were. Opened on the
// loading thread, then used by the UI thread alone (ncurses is not
// thread-safe), and closed by whichever thread restores it once the UI thread
// has stopped.
#pragma once

#include <termios.h>

#include <csignal>
#include <cstdio>
#include <optional>
#include <vector>

#include "canvas.hpp"
#include "controller.hpp"

namespace konsel {

// A key or a mouse report read from the terminal.
struct Input {
    std::optional<Key> key;
    std::optional<Mouse> mouse;
};

class Terminal {
public:
    // Opens /dev/tty and starts ncurses on it, under the UTF-8 locale of
    // the calling thread; wakeFd is written on SIGWINCH. False if there is no
    // terminal or ncurses does not know it; nothing is left changed then.
    bool open(int wakeFd);

    int fd() const { return fd_; }
    const termios& original() const { return original_; }
    bool isStdout() const;  // standard output is this same terminal

    // Was a resize signalled since the last call?
    bool takeResize();
    // Reads the terminal's size and tells ncurses. UI thread.
    void resize(int& width, int& height);

    // Everything readable now, without waiting. UI thread.
    std::vector<Input> read();

    // Copies the canvas to the screen, only the cells that changed. UI thread.
    void draw(const Canvas& c);

    // Gives the terminal back: cooked mode, main screen, cursor shown, mouse
    // off; the signal dispositions as they were. Once.
    void restore();

    // The thread-local locale for drawing (null if none could be made).
    static locale_t utf8Locale();

private:
    int fd_ = -1;
    FILE* file_ = nullptr;
    void* screen_ = nullptr;  // SCREEN*
    termios original_{};
    struct sigaction oldWinch_ {};
    std::vector<Cell> shown_;  // what the screen holds, for the diff
    int shownW_ = 0, shownH_ = 0;
    int cursorVisible_ = -1;
    bool restored_ = false;
};

}  // namespace konsel
