// The state the debug views share.
#pragma once

#include <mutex>

#include "gui/node.hpp"

namespace gui::detail {

struct DebugState {
    Node* bugWin = nullptr;        // the box of the newest debug tab
    Node* activeWidget = nullptr;  // the widget the workbench works on
    // The workbench's handles: all null until it is built, which happens once.
    bool workbenchClaimed = false;  // set by the one caller that builds it
    Node* bugWidget = nullptr;
    Node* activeLabel = nullptr;
    Node* activeLabelType = nullptr;
    Node* activeLabelNewName = nullptr;
    Node* activeLabelNewType = nullptr;
    Node* activeLabelNewX = nullptr;
    Node* activeLabelNewY = nullptr;
    Node* activeLabelNewB = nullptr;
    Node* activeJunk = nullptr;
    Node* debugGrid = nullptr;
    Node* debugGridLabel = nullptr;
};

// Guards debugState(). Short: held only to read or write the handles, never
// while logging, sending or building.
std::mutex& debugStateLock();
DebugState& debugState();

// A copy of the state, read at one moment.
inline DebugState debugSnapshot() {
    std::lock_guard lock(debugStateLock());
    return debugState();
}

template <class F>
void updateDebugState(F&& f) {
    std::lock_guard lock(debugStateLock());
    f(debugState());
}

// A window under the root with StandardClose as its close callback, or a tab
// from n: the container of every debug view.
Node* debugContainer(Node* n, bool makeWindow, std::string_view windowTitle, std::string_view tabTitle);

}  // namespace gui::detail
