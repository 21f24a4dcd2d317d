// The graphical toolkit: draws the library's tree with Qt Widgets.
//
// Threads: the GUI thread (QApplication and the builder, made there and never
// deleted); the pump, which takes every record off the action queue and
// hands it to the builder as a queued call; the event sender, which alone
// sends user events to the library's queue; the stderr tee, which copies
// standard error to the terminal and to the log view.
#include "gui/toolkit/plugin.hpp"

#include <QMetaObject>
#include <QString>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "builder.hpp"
#include "event_sender.hpp"
#include "gui/toolkit/entry.hpp"
#include "gui_thread.hpp"
#include "pump.hpp"
#include "stderr_tee.hpp"

namespace {

using vistrel::Builder;

// What the log view may hold back while the GUI thread is busy.
constexpr std::size_t pendingLogLimit = 4 << 20;

// No queue when Qt could not start here (it would abort the process): the
// program then goes on with another toolkit. Decided once, said once.
gui::ActionQueue* pluginChannel() {
    static auto* const queue = []() -> gui::ActionQueue* {
        std::string why;
        if (!vistrel::platformAvailable(&why)) {
            std::fprintf(stderr, "vistrel: cannot start: %s\n", why.c_str());
            return nullptr;
        }
        return gui::plugin::newActionQueue();
    }();
    return queue;
}

// Text on its way from the stderr tee to the log view. On the heap, never
// destroyed: the tee thread writes to it until the process ends.
struct LogFeed {
    std::mutex mutex;  // guards everything below
    std::string pending;
    bool posted = false;  // a drain is queued on the GUI thread
    Builder* builder = nullptr;
};

LogFeed& feed() {
    static auto* f = new LogFeed;
    return *f;
}

void toLogView(std::string_view text) {
    LogFeed& f = feed();
    std::lock_guard lock(f.mutex);
    f.pending.append(text);
    if (f.pending.size() > pendingLogLimit) {
        f.pending.erase(0, f.pending.size() - pendingLogLimit);
    }
    if (f.posted || f.builder == nullptr) {
        return;
    }
    f.posted = true;
    Builder* b = f.builder;
    // One queued drain at a time: the GUI thread takes all that has come.
    QMetaObject::invokeMethod(
        b,
        [b] {
            std::string text;
            {
                LogFeed& g = feed();
                std::lock_guard inner(g.mutex);
                text.swap(g.pending);
                g.posted = false;
            }
            b->appendLog(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
            vistrel::rearmExitGuard();
        },
        Qt::QueuedConnection);
}

// Set once by start; read by the exit handlers, on whichever thread ends the process.
std::atomic<vistrel::StderrTee*> tee{nullptr};

void restoreStderr() {
    if (vistrel::StderrTee* t = tee.load()) {
        t->restore();
    }
}

void atExit() {
    vistrel::parkGuiThread();
    restoreStderr();
}

void start(gui::ActionQueue* guiChan) {
    gui::ActionQueue* actions = pluginChannel();
    if (actions == nullptr) {
        return;
    }
    std::string why;
    if (!vistrel::displayReachable(&why)) {
        std::fprintf(stderr, "vistrel: cannot start: %s; its records are dropped\n", why.c_str());
        gui::plugin::startDiscarding("vistrel-drain", actions);
        return;
    }
    tee.store(vistrel::StderrTee::start(toLogView));
    std::at_quick_exit(restoreStderr);
    auto* events = new vistrel::EventSender(guiChan);
    Builder* builder = vistrel::startGuiThread(events);
    // The library ends with quick_exit; tools and tests may use exit, whose
    // handlers run in the reverse order of registration. Registered once Qt
    // is up, so the GUI thread is parked before the destructors of the
    // globals Qt made while starting (and again later, see rearmExitGuard).
    vistrel::armExitGuard(atExit);
    if (builder == nullptr) {
        std::fprintf(stderr, "vistrel: cannot start: the GUI did not get ready; its records are dropped\n");
        gui::plugin::startDiscarding("vistrel-drain", actions);
        return;
    }
    {
        LogFeed& f = feed();
        std::lock_guard lock(f.mutex);
        f.builder = builder;
    }
    toLogView({});  // what arrived before the view existed
    vistrel::startPump(actions, builder);
}

constexpr char toolkitName[] = "vistrel";

}  // namespace

GUI_EXPORT_CALLBACK((gui::plugin::startOnce<toolkitName, start>));
GUI_EXPORT_PLUGIN_CHANNEL(pluginChannel);
