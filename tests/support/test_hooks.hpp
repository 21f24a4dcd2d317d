// Knobs the unit tests have and the shipped library does not.
#pragma once

namespace gui::testing {

// The pause after each send to each plug-in, in seconds (the library's is 0.02).
void setSendPause(double seconds);

}  // namespace gui::testing
