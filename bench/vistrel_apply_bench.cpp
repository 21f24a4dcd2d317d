// vistrel's builder applying records with 10,000 widgets present, on the GUI
// thread as in the plug-in, under Qt's offscreen platform: what each record
// costs the toolkit, layout and painting included.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "builder.hpp"
#include "gui/toolkit/plugin.hpp"
#include "pump.hpp"
#include "tests/support/records.hpp"

namespace {

using gui::Action;
using gui::ActionType;
using gui::WidgetType;

class NullSink : public vistrel::EventSink {
public:
    void send(Action) override {}
};

// The records of a window whose tab holds 10 boxes of 10 grids of 33 rows
// (label, entry line, drop-down): 9,900 widgets and their 111 containers,
// the shape of the library's replay benchmark.
struct Tree {
    std::vector<Action> adds;
    std::vector<std::int64_t> labels;
    std::vector<std::int64_t> entries;
};

Tree tree() {
    Tree t;
    std::int64_t next = 0;
    auto add = [&](WidgetType kind, std::int64_t parent, const std::string& name) {
        const std::int64_t id = next++;
        Action a = test_records::add(kind, id, parent, name);
        if (kind == WidgetType::Textbox) {
            a.X = 1;
        }
        t.adds.push_back(a);
        return id;
    };
    const std::int64_t root = add(WidgetType::Root, 0, "root");
    const std::int64_t window = add(WidgetType::Window, root, "zones");
    const std::int64_t tab = add(WidgetType::Tab, window, "records");
    const std::int64_t column = add(WidgetType::Box, tab, "records box");
    for (int b = 0; b < 10; ++b) {
        const std::int64_t box = add(WidgetType::Box, column, "box " + std::to_string(b));
        for (int g = 0; g < 10; ++g) {
            const std::int64_t grid = add(WidgetType::Grid, box, "grid " + std::to_string(g));
            for (int r = 0; r < 33; ++r) {
                const std::string row = std::to_string(r);
                for (int c = 0; c < 3; ++c) {
                    const WidgetType kind = c == 0   ? WidgetType::Label
                                            : c == 1 ? WidgetType::Textbox
                                                     : WidgetType::Dropdown;
                    const std::int64_t id = add(kind, grid,
                                                (c == 0   ? "record "
                                                 : c == 1 ? "value "
                                                          : "type ") +
                                                    row);
                    t.adds.back().AtW = c + 1;
                    t.adds.back().AtH = r + 1;
                    (c == 0 ? t.labels : t.entries).push_back(id);
                    if (c == 2) {
                        t.entries.pop_back();
                    }
                }
            }
        }
    }
    return t;
}

// The tree is built in batches of this many records, then Qt's events run
// (the pump hands over what waits, and the GUI thread lays out and paints
// between batches).
constexpr int batch = 100;

void BM_BuildTree(benchmark::State& state) {
    const Tree t = tree();
    NullSink sink;
    for (auto _ : state) {
        auto b = std::make_unique<vistrel::Builder>(&sink, [](const std::string&) {});
        for (std::size_t i = 0; i < t.adds.size(); i += batch) {
            for (std::size_t j = i; j < std::min(t.adds.size(), i + batch); ++j) {
                b->apply(t.adds[j]);
            }
            QApplication::processEvents();
        }
        state.PauseTiming();
        b.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["widgets"] = static_cast<double>(t.adds.size());
    state.counters["records/s"] =
        benchmark::Counter(static_cast<double>(t.adds.size()) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

// The same tree through the plug-in's own path: a thread sends every Add on
// the action queue at once (as the library's replay does), the pump hands
// them to the builder, which applies them on this (the GUI) thread in passes
// of up to 30 ms between which Qt lays out and paints.
void BM_BuildTreeThroughPump(benchmark::State& state) {
    const Tree t = tree();
    NullSink sink;
    auto* queue = gui::plugin::newActionQueue();  // the pump may outlive this run
    for (auto _ : state) {
        auto* b = new vistrel::Builder(&sink, [](const std::string&) {});
        vistrel::startPump(queue, b);
        std::thread sender([&] { queue->sendAll(t.adds.begin(), t.adds.end()); });
        const std::int64_t last = t.adds.back().WidgetId;
        while (b->find(last) == nullptr) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        QApplication::processEvents();
        sender.join();
        state.PauseTiming();
        // A new queue for the next pass: this pump keeps reading the old one.
        queue->close();
        queue = gui::plugin::newActionQueue();
        b->deleteLater();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["records/s"] =
        benchmark::Counter(static_cast<double>(t.adds.size()) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

// Changes with the tree present and its window on screen: SetText on
// labels and Set on entry lines, at random, in batches of state.range(0)
// (1: a live change, as records come 20 ms apart; 100: a burst). With layout
// true, Qt's events (layout and painting) run after each batch inside the
// timing; otherwise outside it, so the figure is the builder's own cost.
void changes(benchmark::State& state, bool layout) {
    const auto perBatch = static_cast<int>(state.range(0));
    const Tree t = tree();
    NullSink sink;
    vistrel::Builder b(&sink, [](const std::string&) {});
    b.applyAll(t.adds);
    // The window's first show and its first layout, before timing starts:
    // the builder shows a new window once its records have settled (a timer),
    // so a few rounds of events are not enough.
    const auto shown = [] {
        const QWidgetList tops = QApplication::topLevelWidgets();
        return std::any_of(tops.begin(), tops.end(), [](const QWidget* w) { return w->isVisible(); });
    };
    while (!shown()) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    for (int i = 0; i < 10; ++i) {
        QApplication::processEvents();
    }
    std::mt19937 random(1);
    std::int64_t applied = 0;
    std::int64_t round = 0;
    for (auto _ : state) {
        for (int i = 0; i < perBatch; ++i) {
            const bool label = random() % 2 == 0;
            const auto& ids = label ? t.labels : t.entries;
            Action a = test_records::with(label ? ActionType::SetText : ActionType::Set,
                                          test_records::add(label ? WidgetType::Label : WidgetType::Textbox,
                                                            ids[random() % ids.size()], 0));
            a.X = label ? 0 : 1;
            a.Text = a.S = "changed " + std::to_string(round++);
            b.apply(a);
        }
        if (layout) {
            QApplication::processEvents();
        } else {
            state.PauseTiming();
            QApplication::processEvents();
            state.ResumeTiming();
        }
        applied += perBatch;
    }
    state.counters["widgets"] = static_cast<double>(t.adds.size());
    state.counters["us_per_record"] = benchmark::Counter(
        static_cast<double>(applied) / 1e6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["records/s"] =
        benchmark::Counter(static_cast<double>(applied), benchmark::Counter::kIsRate);
}

void BM_ChangeWith10kWidgets(benchmark::State& state) { changes(state, true); }
void BM_ChangeWith10kWidgetsBuilderOnly(benchmark::State& state) { changes(state, false); }

// Wall time, and rates over wall time: the GUI thread waits for Qt between
// passes, and a rate over CPU time reads lower the busier the machine is.
// One repetition per process: scripts/bench runs five processes and gives
// median and spread (its summary reads single runs, not aggregates).
BENCHMARK(BM_BuildTree)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_BuildTreeThroughPump)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ChangeWith10kWidgets)
    ->Arg(1)
    ->Arg(100)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(1.0)
    ->UseRealTime();
BENCHMARK(BM_ChangeWith10kWidgetsBuilderOnly)
    ->Arg(100)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(1.0)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_NO_GLIB", "1");
    QApplication::setDesktopSettingsAware(false);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
