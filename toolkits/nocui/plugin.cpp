// The headless toolkit: keeps a mirror of the widget tree, optionally logs
// every record to NOCUI_ACTIONS and takes commands on NOCUI_SOCKET.
//
// The settings are named after the file the plug-in was loaded from, so a
// copy loaded as a second toolkit (nocuitwo.so: NOCUITWO_ACTIONS and
// NOCUITWO_SOCKET) neither shares the first one's file nor takes its socket.
//
// Threads: the reader takes records off the action queue and never waits for
// anything but the next record; the log writer does the file I/O; the socket
// threads answer commands and are the only ones that send events.
#include "gui/toolkit/plugin.hpp"

#include <dlfcn.h>
#include <unistd.h>

#include <any>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "commands.hpp"
#include "control_socket.hpp"
#include "gui/toolkit/entry.hpp"
#include "gui/toolkit/thread.hpp"
#include "gui/toolkit/write_all.hpp"
#include "mirror.hpp"
#include "record_log.hpp"

namespace {

// How long exit waits for the actions file to catch up: a regular file takes
// far more than is ever queued by then; a FIFO nobody reads must not hold up
// the end.
constexpr std::chrono::milliseconds exitFlushLimit{1000};

// Travels in Action::A, which the library never sets: asks the reader to
// open the latch once everything queued before it has been written.
struct FlushRequest {
    std::shared_ptr<nocui::Latch> done;
};

// Filled in before any of the plug-in's threads starts, then never changed;
// the mirror has its own guard, the log and the socket theirs.
struct Plugin {
    gui::ActionQueue* actions = nullptr;
    gui::ActionQueue* guiChan = nullptr;
    nocui::SharedMirror mirror;
    std::unique_ptr<nocui::RecordLog> log;  // null without an actions file
    std::unique_ptr<nocui::Commands> commands;
    std::unique_ptr<nocui::ControlSocket> socket;  // null without a socket
};

// Set once by Callback and never freed: detached threads and exit handlers
// use it until the process ends.
std::atomic<Plugin*> plugin{nullptr};

gui::ActionQueue* pluginChannel() {
    static auto* const queue = gui::plugin::newActionQueue();
    return queue;
}

// The loaded file's name up to its first dot, upper-cased, with anything
// that cannot be in a variable name made '_'.
std::string settingsPrefix() {
    Dl_info info{};
    if (::dladdr(&plugin, &info) == 0 || info.dli_fname == nullptr) {
        return "NOCUI";
    }
    // The library loads the descriptor it checked, so the name the dynamic
    // loader knows is /proc/self/fd/N: the file's own name is that link's.
    std::string path = info.dli_fname;
    if (path.rfind("/proc/self/fd/", 0) == 0) {
        std::string target(4096, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size() - 1);
        if (n > 0) {
            target.resize(static_cast<std::size_t>(n));
            path = target;
        }
    }
    std::string_view file = path;
    if (const auto slash = file.rfind('/'); slash != std::string_view::npos) {
        file.remove_prefix(slash + 1);
    }
    file = file.substr(0, file.find('.'));
    if (file.empty()) {
        return "NOCUI";
    }
    std::string prefix;
    for (const char c : file) {
        const auto u = static_cast<unsigned char>(c);
        prefix += std::isalnum(u) != 0 ? static_cast<char>(std::toupper(u)) : '_';
    }
    return prefix;
}

const char* setting(const std::string& prefix, const char* name) {
    // Read once, on the loading thread.
    const char* value = std::getenv((prefix + name).c_str());  // NOLINT(concurrency-mt-unsafe)
    return value != nullptr && *value != '\0' ? value : nullptr;
}

// Records are taken in batches: one queue lock and one mirror lock per batch
// lets the mirror keep up with a replay of a large tree.
constexpr std::size_t readBatch = 256;

// Applies a batch to the mirror, then hands its records to the log.
// masked is the reader's own scratch, kept from batch to batch.
void applyBatch(Plugin& p, std::vector<gui::Action>& batch, std::vector<bool>& masked) {
    masked.assign(batch.size(), false);
    {
        std::lock_guard lock(p.mirror.mutex);
        for (std::size_t i = 0; i < batch.size(); ++i) {
            const gui::Action& rec = batch[i];
            if (rec.A.has_value() && std::any_cast<FlushRequest>(&rec.A) != nullptr) {
                continue;
            }
            // The record may be the one that turns a password entry into
            // a plain one: its value is still the secret's.
            masked[i] = rec.Password || p.mirror.mirror.isPassword(rec.WidgetId);
            p.mirror.mirror.apply(rec);
        }
    }
    // In order, so a flush request still waits for every record before it.
    for (std::size_t i = 0; i < batch.size(); ++i) {
        if (const auto* flush = std::any_cast<FlushRequest>(&batch[i].A)) {
            if (p.log) {
                p.log->barrier(flush->done);
            } else {
                flush->done->open();
            }
            continue;
        }
        if (p.log) {
            p.log->append(std::move(batch[i]), masked[i]);
        }
    }
}

void flushAtExit() {
    Plugin* p = plugin.load();
    if (p == nullptr || !p->log) {
        return;
    }
    auto done = std::make_shared<nocui::Latch>();
    // The request queues behind whatever the library sent last. It is sent
    // from a thread of its own so that exit is bounded even if the queue
    // never takes it.
    try {
        gui::spawnDetached("nocui-flush", [p, done] {
            gui::Action request;
            request.A = FlushRequest{done};
            if (!p->actions->send(std::move(request))) {
                done->open();
            }
        });
    } catch (const std::exception&) {
        return;
    }
    if (!done->waitFor(exitFlushLimit)) {
        static constexpr std::string_view line =
            "nocui: the actions file is not being read; the records not yet written are dropped\n";
        gui::writeWithin(2, line, std::chrono::steady_clock::now() + exitFlushLimit / 4);
    }
}

void removeSocketAtExit() {
    Plugin* p = plugin.load();
    if (p != nullptr && p->socket) {
        p->socket->removePath();
    }
}

void start(gui::ActionQueue* guiChan) {
    auto* p = new Plugin;
    p->actions = pluginChannel();
    p->guiChan = guiChan;
    const std::string prefix = settingsPrefix();
    if (const char* path = setting(prefix, "_ACTIONS")) {
        p->log = std::make_unique<nocui::RecordLog>(path);
    }
    p->commands = std::make_unique<nocui::Commands>(p->mirror, guiChan);
    if (const char* path = setting(prefix, "_SOCKET")) {
        nocui::Commands* commands = p->commands.get();
        p->socket = nocui::ControlSocket::open(
            path, [commands](std::string_view line) { return commands->handle(line); });
    }
    plugin.store(p);
    // Registered in this order so the file is flushed before the socket goes.
    gui::plugin::atEveryExit(removeSocketAtExit);
    gui::plugin::atEveryExit(flushAtExit);
    // The mirror is applied on the reader itself, so there is no wake.
    gui::plugin::startReader("nocui-reader", p->actions, readBatch,
                             [p, masked = std::vector<bool>{}](std::vector<gui::Action>& batch) mutable {
                                 applyBatch(*p, batch, masked);
                             });
}

constexpr char toolkitName[] = "nocui";

}  // namespace

GUI_EXPORT_CALLBACK((gui::plugin::startOnce<toolkitName, start>));
GUI_EXPORT_PLUGIN_CHANNEL(pluginChannel);
