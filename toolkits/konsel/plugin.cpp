// konsel, the text-console toolkit: entry points and exit handling.
//
// PluginChannel opens the terminal the first time it is called; with no
// terminal it returns no queue, that time and every later time, so the
// program goes on without this toolkit. Callback starts konsel's threads.
// Every orderly end (quick_exit through the library's Exit, the status-2
// terminate path, exit) gives the terminal back through the handlers below;
// the guard process covers the ends that run no handler.
#include "gui/toolkit/plugin.hpp"

#include <mutex>

#include "gui/toolkit/entry.hpp"
#include "ui.hpp"

namespace {

// Made once, never freed: exit handlers and detached threads use it to the end.
konsel::Ui* ui = nullptr;
bool noTerminal = false;
std::mutex openMutex;  // guards ui and noTerminal while PluginChannel runs

void restoreAtExit() {
    if (ui != nullptr) {
        ui->shutdown();
    }
}

// [loading thread] The action queue, or none without a terminal.
gui::ActionQueue* pluginChannel() {
    std::lock_guard lock(openMutex);
    if (ui != nullptr) {
        return ui->actions();
    }
    if (noTerminal) {
        return nullptr;
    }
    auto* u = new konsel::Ui;
    if (!u->open()) {
        delete u;
        noTerminal = true;
        return nullptr;
    }
    ui = u;
    gui::plugin::atEveryExit(restoreAtExit);
    return ui->actions();
}

// [loading thread] Starts konsel's threads and returns.
void start(gui::ActionQueue* guiChan) {
    std::lock_guard lock(openMutex);
    if (ui != nullptr) {
        ui->start(guiChan);
    }
}

constexpr char toolkitName[] = "konsel";

}  // namespace

GUI_EXPORT_CALLBACK((gui::plugin::startOnce<toolkitName, start>));
GUI_EXPORT_PLUGIN_CHANNEL(pluginChannel);
