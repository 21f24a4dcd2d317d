#include "pump.hpp"

#include <QMetaObject>
#include <chrono>
#include <deque>
#include <mutex>
#include <vector>

#include "builder.hpp"
#include "gui/toolkit/thread.hpp"
#include "gui_thread.hpp"

namespace vistrel {

namespace {

// Records on their way from the pump to the GUI thread. On the heap, never
// destroyed: the pump may be adding to it when the process ends.
struct Pending {
    std::mutex mutex;  // guards everything below
    std::deque<gui::Action> records;
    bool posted = false;  // a drain is queued on the GUI thread
};

// One GUI pass applies what waits, up to this long, then lets input, layout
// and painting run before the next pass: a burst (a replay of thousands of
// widgets) is laid out a few times instead of once per handful of records,
// and the window still answers while it is built.
constexpr auto passLimit = std::chrono::milliseconds(30);
constexpr std::size_t takeAtOnce = 256;

void drain(Pending* p, Builder* builder) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<gui::Action> batch;
    for (;;) {
        {
            std::lock_guard lock(p->mutex);
            if (p->records.empty()) {
                p->posted = false;
                break;
            }
            const std::size_t n = std::min(takeAtOnce, p->records.size());
            batch.assign(std::make_move_iterator(p->records.begin()),
                         std::make_move_iterator(p->records.begin() + static_cast<std::ptrdiff_t>(n)));
            p->records.erase(p->records.begin(), p->records.begin() + static_cast<std::ptrdiff_t>(n));
        }
        builder->applyAll(batch);
        if (std::chrono::steady_clock::now() - start > passLimit) {
            // More may wait: the next pass comes after the events queued now.
            QMetaObject::invokeMethod(
                builder, [p, builder] { drain(p, builder); }, Qt::QueuedConnection);
            break;
        }
    }
    rearmExitGuard();
}

}  // namespace

void startPump(gui::ActionQueue* actions, Builder* builder) {
    auto* pending = new Pending;
    gui::spawnDetached("vistrel-pump", [actions, builder, pending] {
        while (auto first = actions->receive()) {
            std::lock_guard lock(pending->mutex);
            pending->records.push_back(std::move(*first));
            // Whatever else already waits goes over with it.
            while (auto more = actions->tryReceive()) {
                pending->records.push_back(std::move(*more));
            }
            if (!pending->posted) {
                pending->posted = true;
                QMetaObject::invokeMethod(
                    builder, [pending, builder] { drain(pending, builder); }, Qt::QueuedConnection);
            }
        }
    });
}

void startDrain(gui::ActionQueue* actions) {
    gui::spawnDetached("vistrel-drain", [actions] {
        while (actions->receive()) {
        }
    });
}

}  // namespace vistrel
