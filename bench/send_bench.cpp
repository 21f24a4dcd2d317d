// sendAction to one plug-in with the shipped 20 ms pause after each send: what
// one change costs the caller, and how much of that is more than the pause.
// Built a second time as send_nopause_bench with the pause at 0: the
// library's own cost per record, without the sleep and its timer lateness.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "bench/counting_plugin.hpp"
#include "gui/log/log.hpp"
#include "gui/node.hpp"
#include "gui/plugin.hpp"

namespace {

#ifdef BENCH_NO_PAUSE
constexpr double pauseUs = 0.0;
#else
constexpr double pauseUs = 20'000.0;
#endif

gui::Node* setup() {
    static gui::Node* const label = [] {
        gui::logNow.store(false);  // keeps the replay of the add quiet
        gui::Node* window = gui::me.rootNode->NewWindow("send");
        gui::Node* l = window->NewLabel("status");
        gui::detail::addPlugin(bench::CountingPlugin::instance().makePlugin());
        return l;
    }();
    return label;
}

template <class Body>
void timePerRecord(benchmark::State& state, Body&& body) {
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        body();
    }
    const std::chrono::duration<double, std::micro> elapsed = std::chrono::steady_clock::now() - start;
    const double perRecordUs = elapsed.count() / static_cast<double>(state.iterations());
    state.counters["per_record_us"] = perRecordUs;
    state.counters["beyond_pause_us"] = perRecordUs - pauseUs;
}

void BM_SendAction(benchmark::State& state) {
    const gui::Action a = gui::newAction(setup(), gui::ActionType::Show);
    timePerRecord(state, [&] { gui::sendAction(a); });
}

// The bare 20 ms sleep: how late this machine's timer wakes a thread, which is
// part of every send's figure above and not the library's doing.
[[maybe_unused]] void BM_PauseAlone(benchmark::State& state) {
    timePerRecord(state, [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
}

// scripts/bench runs each program five times for the spread.
#ifdef BENCH_NO_PAUSE
BENCHMARK(BM_SendAction)->UseRealTime()->Unit(benchmark::kMicrosecond);
#else
// Each iteration costs at least the pause, so few of them.
BENCHMARK(BM_SendAction)->Iterations(200)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PauseAlone)->Iterations(200)->UseRealTime()->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
