// Internal helpers of the change path shared by the widget files.
#pragma once

#include <string>
#include <string_view>

#include "gui/node.hpp"

namespace gui::detail {

// The pause after each send, in seconds: 0.02, or BREL_SEND_PAUSE_MS read
// once. Defined weak so that the unit tests' support library can shorten it.
double sendPauseSeconds();

// The snapshot of n as a record of kind `kind`, taken under the tree lock.
Action snapshot(Node* n, ActionType kind);

// A value as the library's log lines may show it: masked for a password entry.
std::string shown(const Node* n, std::string_view value);

}  // namespace gui::detail
