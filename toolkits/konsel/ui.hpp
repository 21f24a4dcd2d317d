// konsel as a running toolkit: its threads, queues and the terminal.
//
// Threads:
//   reader  takes the records off the action queue into `inbox` and wakes
//           the UI thread through the eventfd;
//   UI      polls the terminal and the eventfd, applies records, reads keys,
//           draws; the only thread that touches ncurses, the tree and the
//           controller;
//   sender  sends the user events the UI thread queued in `outbox` to the
//           library's queue, so a busy library never freezes the screen;
//   drain   empties the log pipe (LogCapture).
#pragma once

#include <condition_variable>
#include <mutex>

#include "guard.hpp"
#include "gui/toolkit/entry.hpp"
#include "gui/toolkit/plugin.hpp"
#include "log_capture.hpp"
#include "terminal.hpp"

namespace konsel {

class Ui {
public:
    // Opens the terminal, starts the guard and the log capture. False if
    // there is no terminal to draw on. Loading thread.
    bool open();

    gui::ActionQueue* actions() { return actions_; }

    // Starts the reader, UI and sender threads. Once; loading thread.
    void start(gui::ActionQueue* guiChan);

    // Stops the UI thread (bounded wait) and gives the terminal back, then
    // writes the log caught to the original standard error. Any thread but
    // konsel's own; more calls do nothing.
    void shutdown();

private:
    void uiLoop();
    void sendLoop();
    void wake();
    void giveBack();

    gui::ActionQueue* actions_ = nullptr;  // owned, never freed
    gui::ActionQueue* guiChan_ = nullptr;
    gui::Queue<gui::Action>* outbox_ = nullptr;  // UI → sender; unbounded; never freed
    int wakeFd_ = -1;
    Terminal term_;
    Guard guard_;
    LogCapture log_;
    bool capturing_ = false;

    gui::plugin::Inbox inbox_;  // reader → UI thread

    std::mutex stateMutex_;  // guards everything below
    std::condition_variable stateChanged_;
    bool running_ = false;   // the UI thread is in its loop
    bool stop_ = false;      // asked to stop
    bool stopped_ = false;   // the UI thread has left ncurses
    bool shutDown_ = false;  // shutdown() ran
};

}  // namespace konsel
