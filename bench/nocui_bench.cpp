// The real headless toolkit (build/toolkit/nocui.so) at 1k, 10k, 100k and 1M
// widgets: the replay of the whole tree until its mirror has every node, with
// the default log switches; live changes until the mirror has them; and
// `find NAME` on its control socket. Send pause 0 (bench/no_pause.cpp).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bench/control_client.hpp"
#include "bench/stderr_to_null.hpp"
#include "bench/tree_shape.hpp"
#include "gui/locks.hpp"
#include "gui/log/log.hpp"
#include "gui/node.hpp"
#include "gui/node_internal.hpp"
#include "gui/plugin.hpp"
#include "gui/redraw.hpp"

namespace {

using Clock = std::chrono::steady_clock;

struct Toolkit {
    std::string socket;
    gui::aplug* plugin = nullptr;
};

// Loaded once, on the first (smallest) tree; later growth reaches it live.
const std::optional<Toolkit>& toolkit() {
    static const std::optional<Toolkit> t = []() -> std::optional<Toolkit> {
        bench::TreeShape::instance().growTo(1);
        std::optional<std::string> socket;
        {
            bench::StderrToNull quiet;  // the replay's lines
            socket = bench::loadNocui();
        }
        if (!socket) {
            return std::nullopt;
        }
        for (gui::aplug* p : gui::allPlugins()) {
            if (p->name == "nocui" && p->pluginChan != nullptr) {
                return Toolkit{*socket, p};
            }
        }
        return std::nullopt;
    }();
    return t;
}

// The tree grown to range(0) widgets, with a window made last as the marker
// of a complete mirror: the replay sends it last.
gui::Node* treeWithMarker(benchmark::State& state) {
    bench::TreeShape::instance().growTo(state.range(0));
    // Named by the next id: the benchmark library may call a function more than once.
    return gui::me.rootNode->NewWindow("marker " + std::to_string(gui::me.counter));
}

// For a tree of range(0) widgets: the toolkit loaded and its socket listing
// the tree's marker; otherwise the benchmark is skipped with the reason.
bool connectToToolkit(benchmark::State& state, std::optional<bench::ControlClient>& client,
                      gui::Node*& marker) {
    const auto& t = toolkit();
    if (!t) {
        state.SkipWithError("toolkit/nocui.so is not built or did not load");
        return false;
    }
    marker = treeWithMarker(state);
    client.emplace(t->socket);
    if (!client->connected()) {
        state.SkipWithError("cannot connect to the toolkit's socket");
        return false;
    }
    if (!bench::waitUntilListed(*client, marker->Name(), marker->id())) {
        state.SkipWithError("the toolkit never listed the marker");
        return false;
    }
    return true;
}

// What loading a toolkit sends (InitToolkit, which empties the mirror, then
// the replay), timed until `find` on the socket lists the marker. Default
// switches: logNow prints one line per node, to /dev/null here.
void BM_ReplayIntoNocui(benchmark::State& state) {
    std::optional<bench::ControlClient> socket;
    gui::Node* marker = nullptr;
    if (!connectToToolkit(state, socket, marker)) {
        return;
    }
    bench::ControlClient& client = *socket;
    const auto& t = toolkit();
    double seconds = 0;
    double records = 0;
    for (auto _ : state) {
        // Made without an Add, so the toolkit learns of it only from the
        // replay, which sends it last (the root's last child).
        state.PauseTiming();
        gui::Node* last = nullptr;
        {
            gui::detail::DispatchGuard dispatch(gui::detail::dispatchLock());
            last = gui::detail::newNode(gui::me.rootNode, "replayed last " + std::to_string(gui::me.counter),
                                        gui::WidgetType::Window);
        }
        records = static_cast<double>(gui::me.counter);  // nodes in the tree: one Add each
        state.ResumeTiming();
        const auto start = Clock::now();
        {
            bench::StderrToNull quiet;
            gui::detail::DispatchGuard dispatch(gui::detail::dispatchLock());
            gui::Action init;
            init.ActionType = gui::ActionType::InitToolkit;
            t->plugin->pluginChan->send(init);
            gui::redraw(gui::me.rootNode, t->plugin);
        }
        const bool listed = bench::waitUntilListed(client, last->Name(), last->id());
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        if (!listed) {
            state.SkipWithError("the mirror did not complete");
            return;
        }
    }
    state.counters["records_per_s"] = records * static_cast<double>(state.iterations()) / seconds;
    state.counters["tree_nodes"] = records;
}

// Live changes into a tree of range(0) widgets: 1,000 labels made one after
// another (each an Add through sendAction, pause 0), timed until the toolkit
// lists the last one, so the figure is per record with the mirror keeping up.
void BM_LiveIntoNocui(benchmark::State& state) {
    std::optional<bench::ControlClient> socket;
    gui::Node* marker = nullptr;
    if (!connectToToolkit(state, socket, marker)) {
        return;
    }
    bench::ControlClient& client = *socket;
    constexpr int perPass = 1'000;
    gui::Node* box = marker->NewBox("live", false);
    double seconds = 0;
    for (auto _ : state) {
        const std::string last = "live last " + std::to_string(gui::me.counter + perPass - 1);
        const auto start = Clock::now();
        for (int i = 0; i < perPass - 1; ++i) {
            box->NewLabel("live");
        }
        gui::Node* end = box->NewLabel(last);
        const bool listed = bench::waitUntilListed(client, end->Name(), end->id());
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        if (!listed) {
            state.SkipWithError("the mirror did not catch up");
            return;
        }
    }
    state.counters["us_per_record"] = seconds * 1e6 / (static_cast<double>(state.iterations()) * perPass);
    state.counters["tree_nodes"] = static_cast<double>(gui::me.counter);
}

// `find NAME` for a unique name (each box has its own), a line out and a line
// back on the socket.
void BM_FindThroughNocui(benchmark::State& state) {
    std::optional<bench::ControlClient> socket;
    gui::Node* marker = nullptr;
    if (!connectToToolkit(state, socket, marker)) {
        return;
    }
    bench::ControlClient& client = *socket;
    const std::int64_t boxes = std::max<std::int64_t>(1, bench::TreeShape::instance().widgets() / 100);
    std::mt19937 rng(7);
    std::uniform_int_distribution<std::int64_t> anyBox(0, boxes - 1);
    std::vector<std::string> commands(256);
    for (auto& c : commands) {
        c = "find box " + std::to_string(anyBox(rng)) + "\n";
    }
    std::size_t i = 0;
    for (auto _ : state) {
        if (!client.write(commands[i++ & 255]) || !client.readLine()) {
            state.SkipWithError("the toolkit did not answer");
            return;
        }
    }
    state.counters["tree_nodes"] = static_cast<double>(gui::me.counter);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    for (const std::int64_t n : {1'000, 10'000, 100'000, 1'000'000}) {
        benchmark::RegisterBenchmark("BM_ReplayIntoNocui", BM_ReplayIntoNocui)
            ->Arg(n)
            ->Iterations(n <= 1'000     ? 50
                         : n <= 10'000  ? 20
                         : n <= 100'000 ? 5
                                        : 3)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_FindThroughNocui", BM_FindThroughNocui)
            ->Arg(n)
            ->UseRealTime()
            ->Unit(benchmark::kMicrosecond);
        // Last at each size: its labels stay in the tree.
        benchmark::RegisterBenchmark("BM_LiveIntoNocui", BM_LiveIntoNocui)
            ->Arg(n)
            ->Iterations(5)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
