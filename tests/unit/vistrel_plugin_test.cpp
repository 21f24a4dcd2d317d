// vistrel.so as the library drives it: loaded with dlopen, records on its
// queue, events on the queue handed to Callback, standard error still
// reaching where it went before the plug-in came.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMetaObject>
#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "gui/toolkit/entry.hpp"
#include "tests/support/records.hpp"

namespace {

using namespace std::chrono_literals;
using gui::Action;
using gui::ActionType;
using gui::WidgetType;

std::string fileText(const std::string& path) {
    std::stringstream all;
    all << std::ifstream(path).rdbuf();
    return all.str();
}

// Polls until the file holds text; the toolkit works on threads of its own.
bool waitForText(const std::string& path, const std::string& text) {
    for (int i = 0; i < 3000; ++i) {
        if (fileText(path).find(text) != std::string::npos) {
            return true;
        }
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

// Runs f on the toolkit's GUI thread and waits for it.
template <class F>
void onGuiThread(F f) {
    QMetaObject::invokeMethod(qApp, f, Qt::BlockingQueuedConnection);
}

QMainWindow* windowTitled(const QString& title) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->windowTitle() == title) {
            return qobject_cast<QMainWindow*>(w);
        }
    }
    return nullptr;
}

TEST(VistrelPlugin, DrawsRecordsSendsEventsAndKeepsStandardError) {
    char path[] = "/tmp/vistrel-stderr-XXXXXX";
    const int file = ::mkstemp(path);
    ASSERT_GE(file, 0);
    // The "terminal": standard error as the host had it before the load.
    ASSERT_EQ(::dup2(file, STDERR_FILENO), STDERR_FILENO);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);

    void* so = ::dlopen(VISTREL_SO, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(so, nullptr) << ::dlerror();
    const auto* channel = static_cast<const gui::PluginChannelEntry*>(::dlsym(so, "PluginChannel"));
    const auto* callback = static_cast<const gui::CallbackEntry*>(::dlsym(so, "Callback"));
    ASSERT_NE(channel, nullptr);
    ASSERT_NE(callback, nullptr);
    ASSERT_TRUE(gui::entryMatches(channel->header, gui::pluginChannelSignature));
    ASSERT_TRUE(gui::entryMatches(callback->header, gui::callbackSignature));

    gui::ActionQueue* actions = channel->fn();
    ASSERT_NE(actions, nullptr);
    auto* guiChan = new gui::ActionQueue(1);  // never freed, as in the library
    callback->fn(guiChan);
    // Callback returned once the toolkit was ready: its application exists.
    ASSERT_NE(qApp, nullptr);

    actions->send(test_records::record(ActionType::InitToolkit, 0));
    actions->send(test_records::add(WidgetType::Root, 0, 0, "root"));
    actions->send(test_records::add(WidgetType::Window, 3, 0, "plug-in window"));
    actions->send(test_records::add(WidgetType::Button, 4, 3, "press"));
    Action dump;
    dump.ActionType = ActionType::Dump;
    dump.WidgetId = 4;
    actions->send(dump);

    EXPECT_TRUE(waitForText(path, "vistrel Dump() id = 4 kind = Button name = press widget = QPushButton"))
        << fileText(path);
    const std::string host = "a line the host wrote itself\n";
    ASSERT_EQ(::write(STDERR_FILENO, host.data(), host.size()), static_cast<ssize_t>(host.size()));
    EXPECT_TRUE(waitForText(path, host)) << "standard error still reaches the terminal";

    // A window-manager close: the window's event comes back, from a thread
    // of the toolkit's own, and the window hides.
    bool hidden = false;
    onGuiThread([&] {
        QMainWindow* w = windowTitled("plug-in window");
        ASSERT_NE(w, nullptr);
        w->close();
        hidden = !w->isVisible();
    });
    EXPECT_TRUE(hidden);
    std::optional<Action> closed = guiChan->receive();
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->WidgetId, 3);
    EXPECT_EQ(closed->WidgetType, WidgetType::Window);

    // Quit in the menu.
    onGuiThread([&] {
        for (QAction* a : windowTitled("plug-in window")->findChildren<QAction*>()) {
            if (a->text() == "&Quit") {
                a->trigger();
            }
        }
    });
    std::optional<Action> quit = guiChan->receive();
    ASSERT_TRUE(quit);
    EXPECT_EQ(quit->ActionType, ActionType::UserQuit);
    // The process ends through exit() here: the GUI thread is parked first
    // and what is still in the pipe reaches the file.
}

}  // namespace

// fontconfig, which Qt's font database starts, keeps its caches to the end of
// the process by design; the leak check at exit would list them.
// The list of suppressions used would be a report file of its own.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
extern "C" const char* __asan_default_options() { return "print_suppressions=0"; }
