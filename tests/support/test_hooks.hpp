// Knobs the unit tests have and the shipped library does not.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "gui/toolkit/widget.hpp"

namespace gui {
// Enumerations by name in assertion messages.
inline void PrintTo(ActionType t, std::ostream* os) {
    *os << String(t) << " (" << static_cast<long>(t) << ")";
}
inline void PrintTo(WidgetType t, std::ostream* os) {
    *os << String(t) << " (" << static_cast<long>(t) << ")";
}
}  // namespace gui

namespace gui::testing {

// The pause after each send to each plug-in, in seconds (the library's is 0.02).
// Unit tests start with 0.
void setSendPause(double seconds);

// Every pause the library asked for (Sleep and the send pause), in order.
// Pauses are recorded and not taken unless setRealPauses(true).
std::vector<std::chrono::milliseconds> pauses();
void setRealPauses(bool real);

// Whether the loader searches the working folder's toolkit/ (yes unless
// set): the shipped library asks whether the working folder is the
// program's own.
void setWorkingFolderSearched(bool searched);

// Standard error captured around f: the lines, each with its date and time
// checked and removed. A line without the stamp is kept with a "NO STAMP: "
// mark so that the assertion shows it.
std::vector<std::string> stderrLines(const std::string& captured);

// The lines f writes on standard error, stamps checked and removed.
template <class F>
std::vector<std::string> linesOf(F&& f) {
    ::testing::internal::CaptureStderr();
    f();
    return stderrLines(::testing::internal::GetCapturedStderr());
}

}  // namespace gui::testing
