// The text-console toolkit's own cost with 10,000 widgets present: records
// applied per second (what the UI thread does per record taken), and the
// time of one redraw (layout and drawing of the visible rows into the
// character grid that goes to the terminal).
#include <benchmark/benchmark.h>

#include <string>

#include "canvas.hpp"
#include "controller.hpp"
#include "tree.hpp"

namespace {

using gui::ActionType;
using gui::WidgetType;

constexpr int widgets = 10000;

gui::Action add(std::int64_t id, std::int64_t parent, WidgetType kind, std::string name) {
    gui::Action a;
    a.ActionType = ActionType::Add;
    a.WidgetId = id;
    a.ParentId = parent;
    a.WidgetType = kind;
    a.Text = name;
    a.Name = std::move(name);
    return a;
}

// Root, window, one tab whose horizontal box holds `count` widgets of the
// usual kinds, in groups of ten (as a long form would be built).
struct Setup {
    konsel::Tree tree;
    konsel::LogLines log;
    konsel::Controller ui{tree, log};
    std::int64_t firstLeaf = 0;

    explicit Setup(int count) {
        ui.resize(120, 40);
        tree.apply(add(0, 0, WidgetType::Root, "root"));
        tree.apply(add(1, 0, WidgetType::Flag, "flag"));
        tree.apply(add(2, 0, WidgetType::Stdout, "stdout"));
        tree.apply(add(3, 0, WidgetType::Window, "window"));
        tree.apply(add(4, 3, WidgetType::Tab, "tab"));
        gui::Action box = add(5, 4, WidgetType::Box, "tab box");
        box.B = false;
        tree.apply(box);
        std::int64_t id = 6;
        firstLeaf = id;
        static constexpr WidgetType kinds[] = {WidgetType::Label, WidgetType::Button, WidgetType::Checkbox,
                                               WidgetType::Textbox, WidgetType::Label};
        std::int64_t group = 0;
        for (int i = 0; i < count; ++i) {
            if (i % 10 == 0) {
                group = id++;
                gui::Action row = add(group, 5, WidgetType::Box, "row");
                row.B = true;
                tree.apply(row);
            }
            gui::Action a = add(id++, group, kinds[i % 5], "widget " + std::to_string(i));
            a.X = 1;
            tree.apply(a);
        }
        ui.invalidate();
    }
};

void BM_KonselApplyRecords(benchmark::State& state) {
    Setup s(widgets);
    gui::Action set;
    set.ActionType = ActionType::SetText;
    set.WidgetType = WidgetType::Label;
    set.ParentId = 0;
    std::int64_t i = 0;
    for (auto _ : state) {
        // Every record lands on some existing widget, as the program's changes do.
        set.WidgetId = s.firstLeaf + (i * 7919) % widgets;
        set.Text = set.S = "changed " + std::to_string(i);
        konsel::Widget* w = s.tree.find(set.WidgetId);
        set.ParentId = w != nullptr ? w->parent : 0;
        set.WidgetType = w != nullptr ? w->kind : WidgetType::Label;
        benchmark::DoNotOptimize(s.tree.apply(set));
        s.ui.invalidate();
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KonselApplyRecords);

void BM_KonselReplay(benchmark::State& state) {
    for (auto _ : state) {
        Setup s(widgets);
        benchmark::DoNotOptimize(s.tree.size());
    }
    state.SetItemsProcessed(state.iterations() * widgets);
}
BENCHMARK(BM_KonselReplay)->Unit(benchmark::kMillisecond);

// A record changed the tree: lay out the window again and draw the frame.
void BM_KonselRedrawAfterChange(benchmark::State& state) {
    Setup s(widgets);
    konsel::Canvas c(120, 40);
    for (auto _ : state) {
        s.ui.invalidate();
        s.ui.render(c);
        benchmark::DoNotOptimize(c.at(0, 0));
    }
}
BENCHMARK(BM_KonselRedrawAfterChange)->Unit(benchmark::kMicrosecond);

// Scrolling a view of 10,000 widgets: a page down and the frame, no layout.
void BM_KonselRedrawScrolling(benchmark::State& state) {
    Setup s(widgets);
    konsel::Canvas c(120, 40);
    s.ui.render(c);
    int pages = 0;
    for (auto _ : state) {
        s.ui.key({++pages % 200 == 0 ? konsel::KeyCode::Home : konsel::KeyCode::PageDown, 0});
        if (pages % 200 == 0) {
            s.ui.focusOn(s.firstLeaf + 1);
        }
        s.ui.render(c);
        benchmark::DoNotOptimize(c.at(0, 0));
    }
}
BENCHMARK(BM_KonselRedrawScrolling)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
