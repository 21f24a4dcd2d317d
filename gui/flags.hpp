// Setting the library's log switches at run time. Safe from any thread; a
// change affects lines other threads start afterwards.
#pragma once

#include <string_view>

namespace gui {

// Sets the switch named (exact case) and forwards the name to every plug-in as
// a Set record of kind Flag, known name or not.
void SetFlag(std::string_view name, bool value);
// Sets the general switches and every named flag to value.
void SetDebug(bool value);
// Logs the main switches (always printed) and forwards "Show".
void ShowDebugValues();

}  // namespace gui
