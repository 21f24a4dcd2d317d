#include "gui_thread.hpp"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "builder.hpp"
#include "geometry_file.hpp"
#include "gui/toolkit/thread.hpp"

namespace vistrel {

namespace {

using namespace std::chrono_literals;

// How long Callback waits for Qt to come up (it takes some 60 ms here; far
// more under a sanitizer).
constexpr auto readyLimit = 60s;

// Shared between the thread that starts the GUI and the GUI thread, and
// with the exit handler; on the heap, never destroyed.
struct GuiState {
    std::mutex mutex;  // guards everything below
    std::condition_variable changed;
    Builder* builder = nullptr;
    bool parked = false;
    std::thread::id guiThread;
};

GuiState& state() {
    static auto* s = new GuiState;
    return *s;
}

void writeLine(const std::string& line) {
    std::string text = line + "\n";
    // One write, so the line never interleaves with another thread's.
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
}

bool connects(const sockaddr_un& addr, socklen_t len) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), len) == 0;
    ::close(fd);
    return ok;
}

void run(EventSink* events) {
    // Before the application exists: no GLib main loop (its own threads and
    // wake-ups), and none of the desktop's settings daemons.
    qputenv("QT_NO_GLIB", "1");
    QApplication::setDesktopSettingsAware(false);
    static int argc = 1;
    // The name is the window class (WM_CLASS brel, brel) the desktop entry's
    // StartupWMClass matches, so a dock puts the windows under its icon.
    static char name[] = "brel";
    static char* argv[] = {name, nullptr};
    auto* app = new QApplication(argc, argv);  // never deleted: see parkGuiThread
    app->setQuitOnLastWindowClosed(false);
    QGuiApplication::setApplicationName("brel");
    QGuiApplication::setApplicationDisplayName("brel");
    QGuiApplication::setDesktopFileName("brel");
    // Built into the plug-in (empty in a core test binary, which lacks it).
    QApplication::setWindowIcon(QIcon(":/brel/brel.png"));
    auto* builder = new Builder(events, writeLine);
    // NOLINTNEXTLINE(concurrency-mt-unsafe): read once, on this thread
    if (const char* path = std::getenv("VISTREL_GEOMETRY"); path != nullptr && *path != '\0') {
        startGeometryFile(builder, path);
    }
    {
        GuiState& s = state();
        std::lock_guard lock(s.mutex);
        s.builder = builder;
        s.guiThread = std::this_thread::get_id();
    }
    state().changed.notify_all();
    QApplication::exec();
    // Nothing quits the application; should it return, stay out of Qt.
    for (;;) {
        std::this_thread::sleep_for(1h);
    }
}

std::atomic<void (*)()> exitHandler{nullptr};

}  // namespace

void armExitGuard(void (*handler)()) {
    exitHandler.store(handler);
    std::atexit(handler);
}

void rearmExitGuard() {
    constexpr int limit = 512;
    constexpr auto spacing = 200ms;
    static int armed = 0;  // GUI thread only
    static auto last = std::chrono::steady_clock::time_point{};
    void (*handler)() = exitHandler.load();
    const auto now = std::chrono::steady_clock::now();
    if (handler == nullptr || armed >= limit || now - last < spacing) {
        return;
    }
    last = now;
    ++armed;
    std::atexit(handler);
}

bool platformAvailable(std::string* why) {
    // NOLINTBEGIN(concurrency-mt-unsafe): read on the loading thread only
    const char* asked = std::getenv("QT_QPA_PLATFORM");
    const std::string names = asked != nullptr && *asked != '\0' ? asked : "xcb";
    std::vector<std::string> dirs;
    if (const char* p = std::getenv("QT_QPA_PLATFORM_PLUGIN_PATH"); p != nullptr && *p != '\0') {
        dirs.emplace_back(p);
    }
    if (const char* p = std::getenv("QT_PLUGIN_PATH"); p != nullptr) {
        std::string all = p;
        for (std::size_t start = 0; start <= all.size();) {
            const std::size_t end = std::min(all.find(':', start), all.size());
            if (end > start) {
                dirs.push_back(all.substr(start, end - start) + "/platforms");
            }
            start = end + 1;
        }
    }
    // NOLINTEND(concurrency-mt-unsafe)
    dirs.emplace_back(VISTREL_QT_PLUGINS "/platforms");
    // A list ("wayland;xcb") is tried in order; each name may carry ":options".
    for (std::size_t start = 0; start <= names.size();) {
        const std::size_t end = std::min(names.find(';', start), names.size());
        std::string name = names.substr(start, end - start);
        name = name.substr(0, name.find(':'));
        start = end + 1;
        if (name.empty()) {
            continue;
        }
        // Platform plug-ins are files named libq<key>...so (libqxcb.so,
        // libqwayland-generic.so for "wayland").
        const std::string prefix = "libq" + name;
        for (const auto& dir : dirs) {
            std::error_code ec;
            for (const auto& f : std::filesystem::directory_iterator(dir, ec)) {
                const std::string file = f.path().filename().string();
                if (file.starts_with(prefix) && file.ends_with(".so")) {
                    return true;
                }
            }
        }
    }
    *why = "Qt has no platform plug-in for \"" + names + "\" (QT_QPA_PLATFORM)";
    return false;
}

bool displayReachable(std::string* why) {
    // NOLINTBEGIN(concurrency-mt-unsafe): read on the loading thread only
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform != nullptr && *platform != '\0' && std::strncmp(platform, "xcb", 3) != 0) {
        return true;  // offscreen, wayland, ...: Qt reports its own trouble
    }
    const char* display = std::getenv("DISPLAY");
    // NOLINTEND(concurrency-mt-unsafe)
    if (display == nullptr || *display == '\0') {
        *why = "DISPLAY is not set";
        return false;
    }
    // Local displays (":0", "unix:0", ":0.0"): the server's socket must answer.
    const char* colon = std::strrchr(display, ':');
    const std::string host(display, colon == nullptr ? 0 : static_cast<std::size_t>(colon - display));
    if (colon == nullptr || !(host.empty() || host == "unix")) {
        return true;  // a remote display: Qt finds out
    }
    const std::string number(colon + 1, std::strcspn(colon + 1, "."));
    const std::string path = "/tmp/.X11-unix/X" + number;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The abstract name first (what servers on Linux listen on), then the file.
    std::snprintf(addr.sun_path + 1, sizeof addr.sun_path - 1, "%s", path.c_str());
    const auto abstractLen = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
    if (connects(addr, abstractLen)) {
        return true;
    }
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    if (connects(addr, sizeof addr)) {
        return true;
    }
    *why = std::string("the X display ") + display + " does not answer";
    return false;
}

Builder* startGuiThread(EventSink* events) {
    gui::spawnDetached("vistrel-gui", [events] { run(events); });
    GuiState& s = state();
    std::unique_lock lock(s.mutex);
    s.changed.wait_for(lock, readyLimit, [&] { return s.builder != nullptr; });
    return s.builder;
}

void parkGuiThread() {
    GuiState& s = state();
    Builder* builder = nullptr;
    {
        std::lock_guard lock(s.mutex);
        if (s.builder == nullptr || s.parked || s.guiThread == std::this_thread::get_id()) {
            return;
        }
        builder = s.builder;
    }
    QMetaObject::invokeMethod(
        builder,
        [] {
            GuiState& g = state();
            std::unique_lock lock(g.mutex);
            g.parked = true;
            g.changed.notify_all();
            g.changed.wait(lock, [] { return false; });
        },
        Qt::QueuedConnection);
    std::unique_lock lock(s.mutex);
    // Bounded: a GUI thread stuck elsewhere must not hang the exit.
    s.changed.wait_for(lock, 2s, [&] { return s.parked; });
}

}  // namespace vistrel
