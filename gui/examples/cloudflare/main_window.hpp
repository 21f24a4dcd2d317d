// The main window: the "Get Zones", "Zones" and "debug" tabs and their
// callbacks.
#pragma once

#include "gui/node.hpp"

namespace panel {

// Builds the whole window under myGui; once, at start-up.
void makeCloudflareWindow();
void makeConfigTab(gui::Node* window);
void showCloudflareCredentials(gui::Node* box);
void makeDebugTab(gui::Node* window);

// The zone drop-down's callback: fills the "Zones" tab's entry lines from the
// zone map's record of the picked domain.
void zoneDropdownChanged();

}  // namespace panel
