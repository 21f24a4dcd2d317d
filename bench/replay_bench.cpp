// Replay of a 10,000-node tree to one consumer that takes records as fast as
// it can: the cost of bringing a newly loaded toolkit up to date.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/counting_plugin.hpp"
#include "bench/stderr_to_null.hpp"
#include "gui/locks.hpp"
#include "gui/log/log.hpp"
#include "gui/node.hpp"
#include "gui/plugin.hpp"
#include "gui/redraw.hpp"

namespace {

// A window of boxes, each holding grids of labels, entries and drop-downs:
// 1 + 10 + 10 * 10 + 10 * 10 * 99 = 10,011 nodes under the library's own three.
void buildTree() {
    gui::Node* window = gui::me.rootNode->NewWindow("zones");
    for (int b = 0; b < 10; ++b) {
        gui::Node* box = window->NewBox("box " + std::to_string(b), b % 2 == 0);
        for (int g = 0; g < 10; ++g) {
            gui::Node* grid = box->NewGrid("grid " + std::to_string(g), 3, 33);
            for (int r = 0; r < 33; ++r) {
                const std::string row = std::to_string(r);
                grid->NewLabel("record " + row);
                grid->NewEntryLine("value " + row);
                grid->NewDropdown("type " + row);
            }
        }
    }
}

std::uint64_t countNodes(gui::Node* n) {
    gui::detail::TreeGuard tree(gui::detail::treeLock());
    std::uint64_t count = 0;
    std::vector<gui::Node*> todo{n};
    while (!todo.empty()) {
        gui::Node* cur = todo.back();
        todo.pop_back();
        ++count;
        todo.insert(todo.end(), cur->children.begin(), cur->children.end());
    }
    return count;
}

struct Setup {
    gui::aplug* plugin = nullptr;
    std::uint64_t perPass = 0;  // records in one replay: one per node
};

// Built once, before the consumer is connected, so building sends to nobody
// and takes no pauses.
const Setup& setup() {
    static const Setup s = [] {
        Setup r;
        buildTree();
        r.perPass = countNodes(gui::me.rootNode);
        r.plugin = bench::CountingPlugin::instance().makePlugin();
        gui::detail::DispatchGuard dispatch(gui::detail::dispatchLock());
        gui::detail::connectPlugin(r.plugin);
        return r;
    }();
    return s;
}

void replayPasses(benchmark::State& state) {
    const Setup& s = setup();
    auto& consumer = bench::CountingPlugin::instance();
    for (auto _ : state) {
        const std::uint64_t total = consumer.received() + s.perPass;
        {
            gui::detail::DispatchGuard dispatch(gui::detail::dispatchLock());
            gui::redraw(gui::me.rootNode, s.plugin);
        }
        consumer.waitFor(total);
    }
    const auto records = static_cast<double>(state.iterations()) * static_cast<double>(s.perPass);
    state.counters["records/s"] = benchmark::Counter(records, benchmark::Counter::kIsRate);
    state.counters["records/pass"] = static_cast<double>(s.perPass);
}

void BM_ReplayQuiet(benchmark::State& state) {
    setup();
    const bool was = gui::logNow.exchange(false);
    replayPasses(state);
    gui::logNow.store(was);
}

// The default switches: one log line per node, written to /dev/null so the
// figure is the library's formatting and write(2), not a terminal's.
void BM_ReplayLogged(benchmark::State& state) {
    setup();
    const bool was = gui::logNow.exchange(true);
    {
        bench::StderrToNull quiet;
        replayPasses(state);
    }
    gui::logNow.store(was);
}

BENCHMARK(BM_ReplayQuiet)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReplayLogged)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
