// From a user event arriving on the event queue to its callback starting.
// Events are sent one at a time, each after the previous callback started, so
// none waits behind another in the queue of capacity 1.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/log/log.hpp"
#include "gui/node.hpp"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int events = 10'000;
constexpr auto giveUp = std::chrono::seconds(10);
constexpr const char* buttonName = "bench-button";

// Where the button's callback reports the moment it started.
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

gui::Node* button() {
    static gui::Node* const b = [] {
        gui::logNow.store(false);  // keeps a toolkit's replay quiet
        gui::Node* window = gui::me.rootNode->NewWindow("events");
        gui::Node* n = window->NewButton(buttonName, {});
        n->SetCustom([] {
            const auto now = Clock::now();  // first, so nothing below is counted
            Probe& p = probe();
            {
                std::lock_guard lock(p.mutex);
                p.started = now;
            }
            p.cv.notify_one();
        });
        return n;
    }();
    return b;
}

// Median and 99th percentile in microseconds, printed and kept as counters.
void report(benchmark::State& state, const char* what, std::vector<double> us) {
    if (us.empty()) {
        return;
    }
    std::sort(us.begin(), us.end());
    const auto at = [&](double q) {
        return us[std::min(us.size() - 1, static_cast<std::size_t>(q * static_cast<double>(us.size())))];
    };
    const double median = at(0.50);
    const double p99 = at(0.99);
    std::printf("%s: %zu events, median %.1f us, p99 %.1f us, max %.1f us\n", what, us.size(), median,
                p99, us.back());
    std::fflush(stdout);
    state.counters["median_us"] = median;
    state.counters["p99_us"] = p99;
}

double microseconds(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

void BM_EventQueueToCallback(benchmark::State& state) {
    gui::Action ev;
    ev.ActionType = gui::ActionType::User;
    ev.WidgetType = gui::WidgetType::Button;
    ev.WidgetId = button()->id;
    std::vector<double> samples;
    samples.reserve(events);
    for (auto _ : state) {
        probe().reset();
        const auto sent = Clock::now();
        gui::me.guiChan->send(ev);
        const auto started = probe().wait();
        if (!started) {
            state.SkipWithError("the callback did not start");
            break;
        }
        samples.push_back(microseconds(*started - sent));
    }
    report(state, "queue -> callback", std::move(samples));
}

// A line out, a line back, on the headless toolkit's control socket.
class ControlClient {
public:
    explicit ControlClient(const std::string& path) {
        const auto deadline = Clock::now() + giveUp;
        while (Clock::now() < deadline) {  // the toolkit opens the socket on its own time
            fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
            if (::connect(fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) {
                timeval tv{static_cast<time_t>(giveUp.count()), 0};
                ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
                return;
            }
            ::close(fd_);
            fd_ = -1;
            ::usleep(10'000);
        }
    }
    ~ControlClient() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    ControlClient(const ControlClient&) = delete;
    ControlClient& operator=(const ControlClient&) = delete;

    bool connected() const { return fd_ >= 0; }

    bool write(std::string_view data) {
        while (!data.empty()) {
            const ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
            if (n <= 0) {
                return false;
            }
            data.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }

    std::optional<std::string> readLine() {
        for (;;) {
            if (const auto nl = buffer_.find('\n'); nl != std::string::npos) {
                std::string line = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                return line;
            }
            char buf[4096];
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) {
                return std::nullopt;
            }
            buffer_.append(buf, static_cast<std::size_t>(n));
        }
    }

private:
    int fd_ = -1;
    std::string buffer_;
};

// The build folder: this program lives in its bench/ subfolder.
std::filesystem::path buildDir() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
}

// The same path through the headless toolkit: a command on its socket, the
// toolkit's send on the event queue, then the library. Includes the socket
// round trip, so it is an upper bound of what a toolkit adds.
void BM_EventThroughNocui(benchmark::State& state) {
    const auto dir = buildDir();
    if (!std::filesystem::exists(dir / "toolkit" / "nocui.so")) {
        state.SkipWithError("toolkit/nocui.so is not built");
        return;
    }
    const std::string id = std::to_string(button()->id);
    char tmpl[] = "/tmp/brel-event-bench-XXXXXX";
    if (::mkdtemp(tmpl) == nullptr) {
        state.SkipWithError("cannot make a folder for the socket");
        return;
    }
    const std::string socket = std::string(tmpl) + "/nocui.sock";
    ::setenv("NOCUI_SOCKET", socket.c_str(), 1);
    std::filesystem::current_path(dir);  // where toolkit/nocui.so resolves
    gui::me.rootNode->LoadToolkit("nocui");

    std::vector<double> samples;
    {
        ControlClient client(socket);
        if (!client.connected()) {
            state.SkipWithError("cannot connect to the toolkit's socket");
            return;
        }
        // The toolkit's mirror fills from its own queue; ask until it knows the button.
        std::string listed = "[";  // appended, not "[" + id: GCC 12 at -O3 warns on that form
        listed += id;
        listed += ']';
        bool found = false;
        for (const auto deadline = Clock::now() + giveUp; !found && Clock::now() < deadline;) {
            client.write(std::string("find ") + buttonName + "\n");
            found = client.readLine().value_or("") == listed;
            if (!found) {
                ::usleep(10'000);
            }
        }
        if (!found) {
            state.SkipWithError("the toolkit never listed the button");
            return;
        }
        const std::string command = "event " + id + "\n";
        samples.reserve(events);
        for (auto _ : state) {
            probe().reset();
            const auto sent = Clock::now();
            if (!client.write(command) || client.readLine().value_or("") != "ok") {
                state.SkipWithError("the toolkit did not take the event");
                break;
            }
            const auto started = probe().wait();
            if (!started) {
                state.SkipWithError("the callback did not start");
                break;
            }
            samples.push_back(microseconds(*started - sent));
        }
    }
    ::unlink(socket.c_str());
    ::rmdir(tmpl);
    report(state, "socket -> nocui -> queue -> callback", std::move(samples));
}

BENCHMARK(BM_EventQueueToCallback)->Iterations(events)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EventThroughNocui)->Iterations(events)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
