// The tree operations at 1k, 10k, 100k and 1M widgets, per operation, with the
// send pause at 0 and no plug-in: create, FindId (a fresh random id per
// look-up beside an id hash map's find, and one id), and Delete of the last of k siblings. Sizes run in
// rising order on one growing tree; every figure carries the tree's real node count at the time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <unordered_map>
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

// A fresh random id per look-up: an id cycled from a short list stays in the
// cache and cannot show what a look-up costs once the tree outgrows it. The
// generator (xorshift, range by multiply) costs the same in every look-up
// benchmark below and BM_RandomId measures it alone.
__extension__ using Wide = unsigned __int128;

class RandomIds {
public:
    explicit RandomIds(std::int64_t count) : count_(static_cast<std::uint64_t>(count)) {}
    std::int64_t next() {
        x_ ^= x_ << 13;
        x_ ^= x_ >> 7;
        x_ ^= x_ << 17;
        return static_cast<std::int64_t>((static_cast<Wide>(x_) * count_) >> 64);
    }

private:
    std::uint64_t x_ = 0x9E3779B97F4A7C15ULL;
    std::uint64_t count_;
};

void BM_RandomId(benchmark::State& state) {
    bench::TreeShape::instance().growTo(state.range(0));
    RandomIds ids(gui::me.counter);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ids.next());
    }
    treeNodes(state);
}

// FindId from the root, as the event loop calls it, for a fresh random id.
void BM_FindId(benchmark::State& state) {
    bench::TreeShape::instance().growTo(state.range(0));
    RandomIds ids(gui::me.counter);
    for (auto _ : state) {
        benchmark::DoNotOptimize(gui::me.rootNode->FindId(ids.next()));
    }
    treeNodes(state);
}

// The limits FindId is compared with, in the same process on the same ids: an
// id -> node hash map's find, and the same find reading the node it gives
// (what a map would need to tell a deleted node from a listed one).
std::unordered_map<std::int64_t, gui::Node*>& idMap(std::int64_t widgets) {
    static auto* m = new std::unordered_map<std::int64_t, gui::Node*>;
    bench::TreeShape::instance().growTo(widgets);
    m->reserve(static_cast<std::size_t>(gui::me.counter));
    for (auto i = static_cast<std::int64_t>(m->size()); i < gui::me.counter; ++i) {
        m->emplace(i, gui::FindId(gui::me.rootNode, i));
    }
    return *m;
}

void BM_MapFind(benchmark::State& state) {
    auto& m = idMap(state.range(0));
    RandomIds ids(gui::me.counter);
    for (auto _ : state) {
        benchmark::DoNotOptimize(m.find(ids.next()));
    }
    treeNodes(state);
}

void BM_MapFindReadNode(benchmark::State& state) {
    auto& m = idMap(state.range(0));
    RandomIds ids(gui::me.counter);
    for (auto _ : state) {
        const auto it = m.find(ids.next());
        bool linked = it != m.end() && it->second != nullptr && it->second->linked;
        benchmark::DoNotOptimize(linked);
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
        benchmark::RegisterBenchmark("BM_FindId", BM_FindId)->Arg(n);
        benchmark::RegisterBenchmark("BM_MapFind", BM_MapFind)->Arg(n);
        benchmark::RegisterBenchmark("BM_MapFindReadNode", BM_MapFindReadNode)->Arg(n);
        benchmark::RegisterBenchmark("BM_RandomId", BM_RandomId)->Arg(n);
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
