// The debug windows: views for developers built with the library's own
// widgets, so whatever toolkit is loaded draws them.
//
// Every function may be called from any thread; the debug state they share
// is guarded by one lock (gui/debug_internal.hpp), never held while a record
// is sent. A null node handle is logged and changes nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "gui/node.hpp"
#include "gui/sync/task_group.hpp"

namespace gui {

// --- the debug window and tab ---------------------------------------------
// Builds a new debug window with its debug tab; the tab's box becomes bugWin.
void DebugWindow();
// Builds the debug tab titled title in window n; returns the tab's box.
Node* DebugTab(Node* n, std::string_view title);
// Appends a drop-down of the root's children (empty while nothing is active).
void dropdownWindow(Node* p);
// Appends a drop-down of every widget, depth first.
void dropdownWindowWidgets(Node* p);
// Makes w the active widget and shows it in the workbench.
void setActiveWidget(Node* w);
// The box of the newest debug tab; null before the first.
Node* bugWin();
// The widget the workbench works on; null until one is chosen.
Node* activeWidget();

// --- the views the debug tab opens ------------------------------------------
// The flags view: a window "Debug Flags" when makeWindow, else a tab "Flags"
// beside n.
void DebugFlags(Node* n, bool makeWindow);
// The widget workbench, built once; afterwards only makes w active.
void DebugWidgetWindow(Node* w);
// The workbench's type drop-down with "Add", and its six experiments.
void debugAddWidgetButton(Node* n);
void debugAddWidgetButtons(Node* n);
// The run-time internals view, each with its own output box.
void DebugRuntimeWindow(Node* n, bool makeWindow);
// The queue demonstration view.
void DebugChannels(Node* n, bool makeWindow);

// --- the concurrency demonstrations -----------------------------------------
void sendNumber(std::int64_t i);
void generateNumbers(std::int64_t total);
void printInt(std::int64_t i, const std::string& name);
void testTaskGroup();
void startTheThing(TaskGroup& group);
void ExampleCatcher(const std::function<void()>& f);

}  // namespace gui
