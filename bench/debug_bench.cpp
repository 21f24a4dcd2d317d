// The debug windows on a tree of 10,000 widgets, with the send pause at 0 and
// no plug-in, so what is left is the library's own cost beyond the records'
// pauses: a widget drop-down (one entry per widget), a window drop-down, the
// tree listing, and making a widget active with the workbench open.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/stderr_to_null.hpp"
#include "bench/tree_shape.hpp"
#include "gui/debug.hpp"
#include "gui/node.hpp"

namespace {

constexpr std::int64_t widgets = 10'000;

gui::Node* holder() {
    static gui::Node* g = [] {
        bench::TreeShape::instance().growTo(widgets);
        gui::Node* w = gui::me.rootNode->NewWindow("drop-downs");
        bench::StderrToNull quiet;
        gui::DebugWidgetWindow(w);  // the workbench, built once; the root active
        return w->NewGroup("list things");
    }();
    return g;
}

void nodes(benchmark::State& state) { state.counters["tree_nodes"] = static_cast<double>(gui::me.counter); }

void BM_WidgetDropdown(benchmark::State& state) {
    gui::Node* g = holder();
    bench::StderrToNull quiet;  // one line per widget
    for (auto _ : state) {
        gui::dropdownWindowWidgets(g);
    }
    nodes(state);
}

void BM_WindowDropdown(benchmark::State& state) {
    gui::Node* g = holder();
    bench::StderrToNull quiet;
    for (auto _ : state) {
        gui::dropdownWindow(g);
    }
    nodes(state);
}

void BM_ListChildren(benchmark::State& state) {
    holder();
    bench::StderrToNull quiet;
    for (auto _ : state) {
        gui::ListChildren(gui::me.rootNode, true);
    }
    nodes(state);
}

void BM_SetActiveWidget(benchmark::State& state) {
    gui::Node* g = holder();
    bench::StderrToNull quiet;
    for (auto _ : state) {
        gui::setActiveWidget(g);
    }
    nodes(state);
}

BENCHMARK(BM_WidgetDropdown)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowDropdown)->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListChildren)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetActiveWidget)->Iterations(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
