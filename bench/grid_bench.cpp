// Adding children to one 3-column grid until it holds range(0) of them, per
// child, with the send pause at 0 and no plug-in.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

#include "gui/node.hpp"

namespace {

void BM_GridAdd(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    gui::Node* window = gui::me.rootNode->NewWindow("grids");
    double seconds = 0;
    for (auto _ : state) {
        gui::Node* grid = window->NewGrid("grid", 3, 1);
        const auto start = std::chrono::steady_clock::now();
        for (std::int64_t i = 0; i < n; ++i) {
            benchmark::DoNotOptimize(grid->NewLabel("cell"));
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["us_per_add"] =
        seconds * 1e6 / (static_cast<double>(state.iterations()) * static_cast<double>(n));
}

BENCHMARK(BM_GridAdd)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
