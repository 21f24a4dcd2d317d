#include "pump.hpp"

#include <QMetaObject>
#include <vector>

#include "builder.hpp"
#include "gui_thread.hpp"
#include "thread.hpp"

namespace vistrel {

namespace {
// Records already waiting go over together, so a replay of thousands of
// widgets is built in a few GUI passes and laid out once per pass.
constexpr std::size_t batchLimit = 512;
}  // namespace

void startPump(gui::ActionQueue* actions, Builder* builder) {
    spawnDetached([actions, builder] {
        while (auto first = actions->receive()) {
            std::vector<gui::Action> batch;
            batch.push_back(std::move(*first));
            while (batch.size() < batchLimit) {
                auto more = actions->tryReceive();
                if (!more) {
                    break;
                }
                batch.push_back(std::move(*more));
            }
            QMetaObject::invokeMethod(
                builder, [builder, batch = std::move(batch)] {
                    builder->applyAll(batch);
                    rearmExitGuard();
                },
                Qt::QueuedConnection);
        }
    });
}

void startDrain(gui::ActionQueue* actions) {
    spawnDetached([actions] {
        while (actions->receive()) {
        }
    });
}

}  // namespace vistrel
