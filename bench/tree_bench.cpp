// The tree operations at 1k, 10k, 100k and 1M widgets, per operation, with the
// send pause at 0 and no plug-in: create, FindId (spread ids and one id), and
// Delete of the last of k siblings. Sizes run in rising order on one growing tree; every figure
// carries the tree's real node count at the time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bench/tree_shape.hpp"
#include "gui/node.hpp"

namespace {

using Clock = std::chrono::steady_clock;

void treeNodes(benchmark::State& state) {
    state.counters["tree_nodes"] = static_cast<double>(gui::me.counter);
}

// One label more under a box of its own, in a tree of range(0) widgets.
void BM_Create(benchmark::State& state) {
    gui::Node* box = bench::TreeShape::instance().growTo(state.range(0))->Parent()->NewBox("create", false);
    for (auto _ : state) {
        benchmark::DoNotOptimize(box->NewLabel("label"));
    }
    treeNodes(state);
}

// FindId from the root for ids spread over the whole tree.
void BM_FindId(benchmark::State& state) {
    bench::TreeShape::instance().growTo(state.range(0));
    std::mt19937_64 rng(42);
    std::uniform_int_distribution<std::int64_t> anyId(0, gui::me.counter - 1);
    std::vector<std::int64_t> ids(4096);
    for (auto& id : ids) {
        id = anyId(rng);
    }
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(gui::me.rootNode->FindId(ids[i++ & 4095]));
    }
    treeNodes(state);
}

// FindId from the root for one id, the last widget made, over and over, as
// the event loop looks up the widget a user keeps clicking: the walk the
// definition describes would pass every other node first.
void BM_FindIdLast(benchmark::State& state) {
    bench::TreeShape::instance().growTo(state.range(0));
    const std::int64_t last = gui::me.counter - 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(gui::me.rootNode->FindId(last));
    }
    treeNodes(state);
}

// Delete of the last of range(0) siblings, which walks past all the others.
// Only the Delete is timed; a new last child replaces the deleted one.
void BM_DeleteLast(benchmark::State& state) {
    const std::int64_t k = state.range(0);
    gui::Node* box =
        bench::TreeShape::instance().growTo(1)->Parent()->NewBox("siblings " + std::to_string(k), false);
    gui::Node* last = nullptr;
    for (std::int64_t i = 0; i < k; ++i) {
        last = box->NewLabel("sibling");
    }
    double seconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        box->Delete(last);
        const double took = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(took);
        seconds += took;
        last = box->NewLabel("sibling");
    }
    state.counters["ns_per_sibling"] =
        seconds * 1e9 / (static_cast<double>(state.iterations()) * static_cast<double>(k));
    treeNodes(state);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    for (const std::int64_t n : {1'000, 10'000, 100'000, 1'000'000}) {
        // FindId first, on the tree as grown; the others add to it.
        benchmark::RegisterBenchmark("BM_FindId", BM_FindId)->Arg(n)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("BM_FindIdLast", BM_FindIdLast)->Arg(n)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("BM_Create", BM_Create)
            ->Arg(n)
            ->Iterations(1'000)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("BM_DeleteLast", BM_DeleteLast)
            ->Arg(n)
            ->Iterations(std::max<std::int64_t>(20, 10'000'000 / n))
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
