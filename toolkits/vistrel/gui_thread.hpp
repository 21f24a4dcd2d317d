// The GUI thread: the QApplication (made on this thread, never deleted) and
// the builder living on it.
#pragma once

#include <string>

#include "event_sink.hpp"

namespace vistrel {

class Builder;

// Whether Qt can be started here at all: with the xcb platform, that the X
// display answers. Qt ends the whole process when it cannot reach the
// display, so this is asked first. why receives the reason when it cannot.
bool displayReachable(std::string* why);

// Whether Qt has a platform plug-in for what QT_QPA_PLATFORM asks (xcb when
// unset). Qt aborts the whole process when it has none, so this is asked
// before anything of Qt runs; only files are looked at. why receives the
// reason when it has none.
bool platformAvailable(std::string* why);

// Starts the GUI thread and waits until its builder exists. Returns the
// builder, or null if the thread did not get ready in time.
Builder* startGuiThread(EventSink* events);

// [any thread but the GUI thread] Parks the GUI thread for good, so that
// static destructors at exit() never run under a live Qt. A backstop: the
// library ends through quick_exit, which runs none.
void parkGuiThread();

// Registers handler (which parks the GUI thread) with atexit. exit() runs
// its handlers in the reverse order of registration, and Qt makes some of
// its globals (fonts, text shaping) only on first use, registering their
// destructors then: so the GUI thread registers handler again after its
// work from time to time (rearmExitGuard), keeping it ahead of them.
void armExitGuard(void (*handler)());
// [gui-thread] Registers the handler again, at most every 200 ms and at most
// a few hundred times in all.
void rearmExitGuard();

}  // namespace vistrel
