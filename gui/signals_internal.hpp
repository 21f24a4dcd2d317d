// Ending on SIGTERM, SIGINT and SIGHUP through the library's orderly exit.
#pragma once

namespace gui::detail {

// Blocks the three signals in the calling thread, which every thread started
// afterwards inherits, and starts the one thread that waits for them. Called
// by the library's start-up before it starts any other thread, so the signals
// reach no other thread of the program (plug-in threads block them too).
//
// On a signal that thread logs the exit line ("exit [signal SIGTERM]") and
// ends the process like Exit, with status 128 + the signal's number, so every
// plug-in's at_quick_exit handler runs: files flushed, sockets removed, the
// terminal restored.
//
// A child made with fork() starts with the mask the process had before;
// posix_spawn() and system() do not run fork handlers, so a program that
// starts others through them sets the child's mask itself
// (POSIX_SPAWN_SETSIGMASK).
void takeTerminationSignals();

}  // namespace gui::detail
