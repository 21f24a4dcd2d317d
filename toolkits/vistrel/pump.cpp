#include "pump.hpp"

#include <QMetaObject>
#include <chrono>
#include <vector>

#include "builder.hpp"
#include "gui/toolkit/plugin.hpp"
#include "gui_thread.hpp"

namespace vistrel {

namespace {

// One GUI pass applies what waits, up to this long, then lets input, layout
// and painting run before the next pass: a burst (a replay of thousands of
// widgets) is laid out a few times instead of once per handful of records,
// and the window still answers while it is built.
constexpr auto passLimit = std::chrono::milliseconds(30);
constexpr std::size_t takeAtOnce = 256;

void drain(gui::plugin::Inbox* inbox, Builder* builder) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<gui::Action> batch;
    for (;;) {
        inbox->take(batch, takeAtOnce);
        if (batch.empty()) {
            break;
        }
        builder->applyAll(batch);
        if (std::chrono::steady_clock::now() - start > passLimit) {
            // More may wait: the next pass comes after the events queued now.
            QMetaObject::invokeMethod(
                builder, [inbox, builder] { drain(inbox, builder); }, Qt::QueuedConnection);
            break;
        }
    }
    rearmExitGuard();
}

}  // namespace

void startPump(gui::ActionQueue* actions, Builder* builder) {
    // Never destroyed: the reader may be adding to it when the process ends.
    auto* inbox = new gui::plugin::Inbox;
    gui::plugin::startReaderInto("vistrel-pump", actions, *inbox, [inbox, builder] {
        QMetaObject::invokeMethod(
            builder, [inbox, builder] { drain(inbox, builder); }, Qt::QueuedConnection);
    });
}

}  // namespace vistrel
