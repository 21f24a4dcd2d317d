// The text-console toolkit's own cost with 10,000 widgets present: records
// applied per second (what the UI thread does per record taken), and the
// time of one redraw (layout and drawing of the visible rows into the
// character grid that goes to the terminal).
#include <benchmark/benchmark.h>

#include <string>

#include "canvas.hpp"
#include "controller.hpp"
#include "tests/support/records.hpp"
#include "tree.hpp"

namespace {

using gui::ActionType;
using gui::WidgetType;

constexpr int widgets = 10000;

using test_records::add;

// Root, window, one tab whose horizontal box holds `count` widgets of the
// usual kinds, in groups of ten (as a long form would be built).
struct Setup {
    konsel::Tree tree;
    konsel::LogLines log;
    konsel::Controller ui{tree, log};
    std::int64_t firstLeaf = 0;

    explicit Setup(int count) {
        ui.resize(120, 40);
        test_records::startTree([this](const gui::Action& a) { tree.apply(a); }, "window");
        tree.apply(add(WidgetType::Tab, 4, 3, "tab"));
        gui::Action box = add(WidgetType::Box, 5, 4, "tab box");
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
                gui::Action row = add(WidgetType::Box, group, 5, "row");
                row.B = true;
                tree.apply(row);
            }
            gui::Action a = add(kinds[i % 5], id++, group, "widget " + std::to_string(i));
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

// A zone of 1,000 records as the panel shows it: a tab, a group, a padded
// grid of a header and 1,000 rows of five labels and a Load button.
struct Zone {
    konsel::Tree tree;
    konsel::LogLines log;
    konsel::Controller ui{tree, log};
    std::int64_t firstValue = 0;
    static constexpr int records = 1000;

    Zone() {
        ui.resize(120, 40);
        test_records::startTree([this](const gui::Action& a) { tree.apply(a); }, "window");
        tree.apply(add(WidgetType::Tab, 4, 3, "example.com"));
        tree.apply(add(WidgetType::Group, 5, 4, "more zoneID = 6bdf29954954a6c635fdd7d3ffaa2b24"));
        tree.apply(add(WidgetType::Grid, 6, 5, "gridnuts"));
        std::int64_t id = 7;
        auto cell = [&](WidgetType kind, std::string text, int col, int row) {
            gui::Action a = add(kind, id++, 6, std::move(text));
            a.AtW = col;
            a.AtH = row;
            tree.apply(a);
        };
        int col = 1;
        for (const char* h : {"RR type", "hostname", "Proxy", "TTL", "Value", "Save"}) {
            cell(WidgetType::Label, h, col++, 1);
        }
        firstValue = id + 4;
        for (int r = 0; r < records; ++r) {
            const int row = r + 2;
            cell(WidgetType::Label, r % 3 == 0 ? "TXT" : "A", 1, row);
            cell(WidgetType::Label, "host" + std::to_string(r) + ".example.com", 2, row);
            cell(WidgetType::Label, r % 2 == 0 ? "On" : "Off", 3, row);
            cell(WidgetType::Label, "Auto", 4, row);
            cell(WidgetType::Label,
                 r % 3 == 0 ? "\"v=spf1 include:_spf.example.net ~all " + std::string(r % 90, 'x') + "\""
                            : "192.0.2." + std::to_string(r % 250),
                 5, row);
            cell(WidgetType::Button, "Load", 6, row);
        }
        gui::Action pad;
        pad.ActionType = ActionType::Pad;
        pad.WidgetId = 6;
        tree.apply(pad);
        ui.invalidate();
    }
};

// A record changed the zone's grid: lay out again and draw the frame.
void BM_KonselZoneRedrawAfterChange(benchmark::State& state) {
    Zone z;
    konsel::Canvas c(120, 40);
    for (auto _ : state) {
        z.ui.invalidate();
        z.ui.render(c);
        benchmark::DoNotOptimize(c.at(0, 0));
    }
}
BENCHMARK(BM_KonselZoneRedrawAfterChange)->Unit(benchmark::kMicrosecond);

// Scrolling the 1,000 records a page at a time, with the header and the tab
// bar kept: the frame, no layout.
void BM_KonselZoneRedrawScrolling(benchmark::State& state) {
    Zone z;
    konsel::Canvas c(120, 40);
    z.ui.render(c);
    int pages = 0;
    for (auto _ : state) {
        z.ui.key({++pages % 150 == 0 ? konsel::KeyCode::Home : konsel::KeyCode::PageDown, 0});
        if (pages % 150 == 0) {
            z.ui.focusOn(z.firstValue + 1);
        }
        z.ui.render(c);
        benchmark::DoNotOptimize(c.at(0, 0));
    }
}
BENCHMARK(BM_KonselZoneRedrawScrolling)->Unit(benchmark::kMicrosecond);

// Searching the 1,000 records: the next match (n) over all 6,006 widgets,
// the view scrolled to it, and the frame with the matches marked.
void BM_KonselZoneSearch(benchmark::State& state) {
    Zone z;
    konsel::Canvas c(120, 40);
    z.ui.render(c);
    for (const char ch : std::string("/host9")) {
        z.ui.key({konsel::KeyCode::Char, static_cast<char32_t>(ch)});
    }
    z.ui.key({konsel::KeyCode::Enter, 0});
    for (auto _ : state) {
        z.ui.key({konsel::KeyCode::Char, U'n'});
        z.ui.render(c);
        benchmark::DoNotOptimize(z.ui.match());
    }
}
BENCHMARK(BM_KonselZoneSearch)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
