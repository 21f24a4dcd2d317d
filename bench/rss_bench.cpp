// Resident memory per widget, at 1,000,000 widgets: the library's tree, and
// the headless toolkit's mirror fed the same tree's records. Run each in a
// process of its own (--benchmark_filter), since freed memory is not always
// given back and the second figure would include the first.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "bench/mirror_records.hpp"
#include "bench/tree_shape.hpp"
#include "toolkits/nocui/mirror.hpp"

namespace {

constexpr std::int64_t widgets = 1'000'000;

void BM_LibraryRss(benchmark::State& state) {
    for (auto _ : state) {
        const std::int64_t before = bench::residentBytes();
        const std::int64_t nodesBefore = gui::me.counter;
        bench::TreeShape::instance().growTo(widgets);
        const std::int64_t made = gui::me.counter - nodesBefore;
        state.counters["bytes_per_widget"] =
            static_cast<double>(bench::residentBytes() - before) / static_cast<double>(made);
        state.counters["widgets"] = static_cast<double>(made);
    }
}

void BM_MirrorRss(benchmark::State& state) {
    for (auto _ : state) {
        const std::int64_t before = bench::residentBytes();
        auto mirror = std::make_unique<nocui::Mirror>();
        bench::forEachShapeRecord(widgets, [&](const gui::Action& a) { mirror->apply(a); });
        state.counters["bytes_per_widget"] =
            static_cast<double>(bench::residentBytes() - before) / static_cast<double>(mirror->size());
        state.counters["widgets"] = static_cast<double>(mirror->size());
        benchmark::DoNotOptimize(mirror.release());  // kept: freeing it is not what is measured
    }
}

BENCHMARK(BM_LibraryRss)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MirrorRss)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
