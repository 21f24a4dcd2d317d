// Handles of the main window's widgets. Set on the main thread while the
// window is built, read by callbacks on their own tasks (a quick user may
// press a button before the widgets after it exist), so each is an atomic;
// a null handle reads as "not there yet".
#pragma once

#include <atomic>

#include "gui/node.hpp"

namespace panel {

inline std::atomic<gui::Node*> myGui{nullptr};
inline std::atomic<gui::Node*> mainWindow{nullptr};
inline std::atomic<gui::Node*> more{nullptr};
inline std::atomic<gui::Node*> zonedrop{nullptr};
inline std::atomic<gui::Node*> domainWidget{nullptr};
inline std::atomic<gui::Node*> zoneWidget{nullptr};
inline std::atomic<gui::Node*> authWidget{nullptr};
inline std::atomic<gui::Node*> emailWidget{nullptr};
inline std::atomic<gui::Node*> loadButton{nullptr};
// The newest zone tab's "Master Save"; every new tab overwrites it.
inline std::atomic<gui::Node*> masterSave{nullptr};

// The current value of a widget, empty for a handle not set yet.
inline std::string currentText(gui::Node* n) { return n == nullptr ? std::string() : n->GetText(); }

}  // namespace panel
