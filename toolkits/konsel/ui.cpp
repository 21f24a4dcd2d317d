#include "ui.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <vector>

#include "controller.hpp"
#include "gui/toolkit/plugin.hpp"
#include "gui/toolkit/thread.hpp"
#include "tree.hpp"

namespace konsel {
namespace {

// How long an exit waits for the UI thread to give the terminal back: longer
// than the log capture's own wait for the pipe's end, which it includes.
constexpr std::chrono::seconds stopLimit{5};

}  // namespace

bool Ui::open() {
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0) {
        return false;
    }
    if (!term_.open(wakeFd_)) {
        ::close(wakeFd_);
        wakeFd_ = -1;
        return false;
    }
    guard_.start(term_.fd(), term_.original());
    capturing_ = log_.start(wakeFd_, term_.isStdout());
    actions_ = gui::plugin::newActionQueue();
    outbox_ = new gui::Queue<gui::Action>(std::numeric_limits<std::size_t>::max());
    return true;
}

void Ui::start(gui::ActionQueue* guiChan) {
    guiChan_ = guiChan;
    {
        std::lock_guard lock(stateMutex_);
        running_ = true;
    }
    gui::spawnDetached("konsel-ui", [this] { uiLoop(); });
    gui::plugin::startReaderInto("konsel-reader", actions_, inbox_, [this] { wake(); });
    gui::spawnDetached("konsel-sender", [this] { sendLoop(); });
}

void Ui::wake() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

void Ui::sendLoop() {
    while (auto ev = outbox_->receive()) {
        if (!guiChan_->send(std::move(*ev))) {
            return;
        }
    }
}

void Ui::uiLoop() {
    if (const locale_t loc = Terminal::utf8Locale()) {
        ::uselocale(loc);
    }
    Tree tree;
    LogLines lines;
    Controller ui(tree, lines);
    int width = 80;
    int height = 24;
    term_.resize(width, height);
    ui.resize(width, height);
    bool suspended = false;
    bool dirty = true;
    std::vector<gui::Action> batch;
    for (;;) {
        {
            std::lock_guard lock(stateMutex_);
            if (stop_) {
                break;
            }
        }
        if (dirty && !suspended) {
            Canvas canvas(width, height);
            ui.render(canvas);
            term_.draw(canvas);
            dirty = false;
        }
        pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {term_.fd(), static_cast<short>(suspended ? 0 : POLLIN), 0}};
        // No time-out: idle, konsel sleeps until a record, a key, a log line or a signal.
        if (::poll(fds, 2, -1) < 0 && errno != EINTR) {
            break;
        }
        if ((fds[0].revents & POLLIN) != 0) {
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t n = ::read(wakeFd_, &count, sizeof count);
        }
        if (term_.takeResize() && !suspended) {
            term_.resize(width, height);
            ui.resize(width, height);
            dirty = true;
        }
        inbox_.take(batch, std::numeric_limits<std::size_t>::max());
        bool layout = false;
        for (const auto& rec : batch) {
            const Applied a = tree.apply(rec);
            layout = layout || a.layout;
            dirty = dirty || a.redraw;
            if (a.log) {
                // Through standard error like every other line: into the pane
                // while caught, and so onto the real standard error at the end.
                const std::string line = *a.log + "\n";
                [[maybe_unused]] const ssize_t n = ::write(2, line.data(), line.size());
            }
            if (rec.ActionType == gui::ActionType::CloseToolkit && !suspended) {
                // Stop drawing and give the terminal back; records are still taken.
                suspended = true;
                giveBack();
            }
        }
        batch.clear();
        if (layout) {
            ui.invalidate();
        }
        if (capturing_) {
            const std::string fresh = log_.takeNew();
            if (!fresh.empty()) {
                lines.append(fresh);
                dirty = true;
            }
        }
        if (!suspended && (fds[1].revents & POLLIN) != 0) {
            for (const Input& in : term_.read()) {
                const auto events = in.key ? ui.key(*in.key) : ui.mouse(*in.mouse);
                for (const auto& ev : events) {
                    outbox_->send(ev);
                }
                dirty = true;
            }
        }
    }
    if (!suspended) {
        giveBack();
    }
    std::lock_guard lock(stateMutex_);
    stopped_ = true;
    stateChanged_.notify_all();
}

void Ui::giveBack() {
    term_.restore();
    guard_.clean();
    if (capturing_) {
        log_.stop();
    }
}

void Ui::shutdown() {
    std::unique_lock lock(stateMutex_);
    if (shutDown_) {
        return;
    }
    shutDown_ = true;
    if (!running_) {
        // Never started: nothing draws, so restoring here is safe.
        lock.unlock();
        giveBack();
        return;
    }
    stop_ = true;
    lock.unlock();
    wake();
    lock.lock();
    if (stateChanged_.wait_for(lock, stopLimit, [this] { return stopped_; })) {
        return;
    }
    // The UI thread is stuck somewhere; the guard gives the terminal back
    // when the process is gone. The log still goes to the real standard error.
    lock.unlock();
    if (capturing_) {
        log_.stop();
    }
}

}  // namespace konsel
