// The headless toolkit's mirror on its own, at 1k, 10k, 100k and 1M widgets:
// applying the Add records of the scale tree, and finding a widget by name.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/mirror_records.hpp"
#include "toolkits/nocui/mirror.hpp"

namespace {

// Records made before the clock starts, so only apply() is timed.
void BM_MirrorApply(benchmark::State& state) {
    std::vector<gui::Action> records;
    bench::forEachShapeRecord(state.range(0), [&](gui::Action a) { records.push_back(std::move(a)); });
    double seconds = 0;
    for (auto _ : state) {
        auto mirror = std::make_unique<nocui::Mirror>();
        const auto start = std::chrono::steady_clock::now();
        for (const auto& rec : records) {
            mirror->apply(rec);
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        mirror.reset();
        state.ResumeTiming();
    }
    state.counters["us_per_record"] =
        seconds * 1e6 / (static_cast<double>(state.iterations()) * static_cast<double>(records.size()));
}

// A unique name (each box has its own), looked up at random.
void BM_MirrorFind(benchmark::State& state) {
    nocui::Mirror mirror;
    const std::int64_t records =
        bench::forEachShapeRecord(state.range(0), [&](const gui::Action& a) { mirror.apply(a); });
    const std::int64_t boxes = (records - 4) / 100;
    std::mt19937 rng(7);
    std::uniform_int_distribution<std::int64_t> anyBox(0, boxes - 1);
    std::vector<std::string> names(1024);
    for (auto& name : names) {
        name = "box " + std::to_string(anyBox(rng));
    }
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(mirror.idsNamed(names[i++ & 1023]));
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    for (const std::int64_t n : {1'000, 10'000, 100'000, 1'000'000}) {
        // About a million records per figure, so the small sizes are not noise.
        benchmark::RegisterBenchmark("BM_MirrorApply", BM_MirrorApply)
            ->Arg(n)
            ->Iterations(std::max<std::int64_t>(1, 1'000'000 / n))
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    }
    for (const std::int64_t n : {1'000, 10'000, 100'000, 1'000'000}) {
        benchmark::RegisterBenchmark("BM_MirrorFind", BM_MirrorFind)->Arg(n)->Unit(benchmark::kMicrosecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
