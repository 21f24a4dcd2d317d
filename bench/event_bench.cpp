// From a user event arriving on the event queue to its callback starting, with
// 5, 1k, 10k, 100k and 1M widgets in the tree. Events are sent one at a time,
// each after the previous callback started, so none waits behind another in
// the queue of capacity 1. The button is the last widget made, so a search
// that walks the tree would pass every other widget first.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "bench/control_client.hpp"
#include "bench/tree_shape.hpp"
#include "gui/log/log.hpp"
#include "gui/node.hpp"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int events = 10'000;
constexpr auto giveUp = std::chrono::seconds(10);

// Where the buttons' callbacks report the moment they started.
struct Probe {
    std::mutex mutex;  // guards started
    std::condition_variable cv;
    std::optional<Clock::time_point> started;

    void reset() {
        std::lock_guard lock(mutex);
        started.reset();
    }
    std::optional<Clock::time_point> wait() {
        std::unique_lock lock(mutex);
        cv.wait_for(lock, giveUp, [&] { return started.has_value(); });
        return started;
    }
};
Probe& probe() {
    static auto* p = new Probe;  // never destroyed: a callback thread may still be ending
    return *p;
}

void started() {
    const auto now = Clock::now();  // first, so nothing below is counted
    Probe& p = probe();
    {
        std::lock_guard lock(p.mutex);
        p.started = now;
    }
    p.cv.notify_one();
}

// The button for a tree of `widgets`: the 5-node tree is the root, its two
// fixed children, one window and the button; larger ones grow the scale tree
// and put the button last.
gui::Node* button(std::int64_t widgets) {
    gui::logNow.store(false);  // keeps a toolkit's replay quiet
    gui::Node* parent = nullptr;
    if (widgets <= 5) {
        static gui::Node* const window = gui::me.rootNode->NewWindow("events");
        parent = window;
    } else {
        parent = bench::TreeShape::instance().growTo(widgets);
    }
    static std::vector<std::pair<std::int64_t, gui::Node*>> made;  // one per size
    for (const auto& [size, b] : made) {
        if (size == widgets) {
            return b;
        }
    }
    gui::Node* b = parent->NewButton("button " + std::to_string(widgets), started);
    made.emplace_back(widgets, b);
    return b;
}

// Median and 99th percentile in microseconds, printed and kept as counters.
void report(benchmark::State& state, const char* what, std::vector<double> us) {
    state.counters["tree_nodes"] = static_cast<double>(gui::me.counter);
    if (us.empty()) {
        return;
    }
    std::sort(us.begin(), us.end());
    const auto at = [&](double q) {
        return us[std::min(us.size() - 1, static_cast<std::size_t>(q * static_cast<double>(us.size())))];
    };
    const double median = at(0.50);
    const double p99 = at(0.99);
    std::printf("%s, %lld nodes: %zu events, median %.1f us, p99 %.1f us, max %.1f us\n", what,
                static_cast<long long>(gui::me.counter), us.size(), median, p99, us.back());
    std::fflush(stdout);
    state.counters["median_us"] = median;
    state.counters["p99_us"] = p99;
}

double microseconds(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

void BM_EventQueueToCallback(benchmark::State& state) {
    gui::Node* b = button(state.range(0));
    gui::Action ev;
    ev.ActionType = gui::ActionType::User;
    ev.WidgetType = gui::WidgetType::Button;
    ev.WidgetId = b->id();
    std::vector<double> samples;
    samples.reserve(events);
    for (auto _ : state) {
        probe().reset();
        const auto sent = Clock::now();
        gui::me.guiChan->send(ev);
        const auto when = probe().wait();
        if (!when) {
            state.SkipWithError("the callback did not start");
            break;
        }
        samples.push_back(microseconds(*when - sent));
    }
    report(state, "queue -> callback", std::move(samples));
}

// The same path through the headless toolkit: a command on its socket, the
// toolkit's send on the event queue, then the library. Includes the socket
// round trip, so it is an upper bound of what a toolkit adds. The toolkit is
// loaded at the first size; later growth reaches it as live changes.
void BM_EventThroughNocui(benchmark::State& state) {
    static const std::optional<std::string> socket = bench::loadNocui();
    if (!socket) {
        state.SkipWithError("toolkit/nocui.so is not built or no folder for its socket");
        return;
    }
    gui::Node* b = button(state.range(0));
    std::vector<double> samples;
    bench::ControlClient client(*socket);
    if (!client.connected()) {
        state.SkipWithError("cannot connect to the toolkit's socket");
        return;
    }
    // The toolkit's mirror fills from its own queue; ask until it knows the button.
    if (!bench::waitUntilListed(client, b->Name(), b->id())) {
        state.SkipWithError("the toolkit never listed the button");
        return;
    }
    const std::string command = "event " + std::to_string(b->id()) + "\n";
    samples.reserve(events);
    for (auto _ : state) {
        probe().reset();
        const auto sent = Clock::now();
        if (!client.write(command) || client.readLine().value_or("") != "ok") {
            state.SkipWithError("the toolkit did not take the event");
            break;
        }
        const auto when = probe().wait();
        if (!when) {
            state.SkipWithError("the callback did not start");
            break;
        }
        samples.push_back(microseconds(*when - sent));
    }
    report(state, "socket -> nocui -> queue -> callback", std::move(samples));
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Sizes in rising order, both paths at each, since the tree only grows.
    for (const std::int64_t widgets : {5, 1'000, 10'000, 100'000, 1'000'000}) {
        benchmark::RegisterBenchmark("BM_EventQueueToCallback", BM_EventQueueToCallback)
            ->Arg(widgets)
            ->Iterations(events)
            ->UseRealTime()
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("BM_EventThroughNocui", BM_EventThroughNocui)
            ->Arg(widgets)
            ->Iterations(events)
            ->UseRealTime()
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
