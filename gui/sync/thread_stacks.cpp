/*
 * Collects stacks from the threads listed in /proc/self/task and prints them grouped or one by
 * one. captureAllThreads works in two passes: the first claims slots and sends the signals, the
 * second waits for the answers and releases the slots. onCaptureSignal runs on the signalled
 * thread and fills the slots that carry its id. Atomic state changes decide which side may touch a
 * slot, so several captures can run at once. The text functions work on the returned list alone.
 */
#include "gui/sync/thread_stacks.hpp"

#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <boost/stacktrace/safe_dump_to.hpp>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

namespace gui {

namespace {

constexpr std::size_t slotCount = 256;
constexpr std::size_t maxFrames = 64;
// How long a capture waits for the threads it signalled.
constexpr auto answerTimeout = std::chrono::milliseconds(500);

// A slot's life: a capture claims a Free slot, names the thread and marks it
// Requested; that thread's handler alone moves it to Writing and then Done;
// the capture takes the frames and frees it. A capture that gives up takes
// Requested back to Free, so a handler that comes too late writes nothing.
enum SlotState : int { Free, Claimed, Requested, Writing, Done };

// tid and state are atomic because handler and capture use them from different threads; count and
// frames are plain and belong to whichever side the state names. The extra entry in frames leaves
// room for a closing null.
struct Slot {
    std::atomic<pid_t> tid{0};
    std::atomic<int> state{Free};
    std::size_t count = 0;  // written by the handler before Done
    std::array<const void*, maxFrames + 1> frames{};
};

// Allocated once, before the first signal, and never freed: a handler may
// still run after its capture gave up. Owned by the slot state machine.
Slot* slots() {
    static auto* s = new Slot[slotCount];
    return s;
}

int captureSignal() { return SIGRTMIN + 7; }

pid_t currentTid() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

void onCaptureSignal(int /*sig*/) {
    // The interrupted code may be about to read errno, so the handler must leave it as it was.
    const int savedErrno = errno;
    const pid_t self = currentTid();
    Slot* all = slots();
    // The scan goes on after a match: several captures may wait for this thread, and one run can
    // answer them all. The later signals then find nothing Requested.
    for (std::size_t i = 0; i < slotCount; ++i) {
        Slot& s = all[i];
        if (s.tid.load(std::memory_order_acquire) != self) {
            continue;
        }
        int expected = Requested;
        if (!s.state.compare_exchange_strong(expected, Writing, std::memory_order_acq_rel)) {
            continue;
        }
        // Leave out this handler and the signal trampoline.
        s.count = boost::stacktrace::safe_dump_to(2, s.frames.data(), sizeof(s.frames));
        // Release here pairs with the acquire load in captureAllThreads, so a reader that sees
        // Done also sees count and frames.
        s.state.store(Done, std::memory_order_release);
    }
    errno = savedErrno;
}

void installHandler() {
    static std::once_flag once;
    // slots() is called before the handler is set because its first call allocates and runs a
    // guarded static initialisation, which a handler must not do.
    std::call_once(once, [] {
        (void)slots();
        struct sigaction sa {};
        sa.sa_handler = onCaptureSignal;
        sigemptyset(&sa.sa_mask);
        // SA_RESTART: reads and writes that the signal interrupts go on by
        // themselves; the calls the kernel never restarts retry on EINTR.
        sa.sa_flags = SA_RESTART;
        ::sigaction(captureSignal(), &sa, nullptr);
    });
}

std::vector<pid_t> threadIds() {
    std::vector<pid_t> out;
    DIR* d = ::opendir("/proc/self/task");
    if (d == nullptr) {
        return out;
    }
    while (dirent* e = ::readdir(d)) {
        const int tid = std::atoi(e->d_name);
        if (tid > 0) {
            out.push_back(static_cast<pid_t>(tid));
        }
    }
    ::closedir(d);
    return out;
}

// Gives an empty string when the file cannot be opened, which the capture reads as a sign that the
// thread has ended.
std::string taskFile(pid_t tid, const char* file) {
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/" + file);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool blocksSignal(pid_t tid, int sig) {
    std::istringstream status(taskFile(tid, "status"));
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigBlk:", 0) == 0) {
            // Skips the 7 characters of "SigBlk:" and reads a hexadecimal mask in which signal n
            // is bit n - 1: signal 41 is bit 40, so a mask of 10000000000 means blocked.
            const unsigned long long mask = std::strtoull(line.c_str() + 7, nullptr, 16);
            return ((mask >> (sig - 1)) & 1ULL) != 0;
        }
    }
    return false;
}

void pauseBriefly() {
    timespec ts{0, 1'000'000};
    // nanosleep writes the time left back into ts, so an interrupted pause goes on with the rest
    // instead of starting over.
    while (::nanosleep(&ts, &ts) == -1 && errno == EINTR) {
    }
}

}  // namespace

std::size_t threadCount() { return threadIds().size(); }

std::vector<ThreadStack> captureAllThreads() {
    // Must come before the first tgkill: the default action of a real-time signal ends the
    // process.
    installHandler();
    const int sig = captureSignal();
    const pid_t self = currentTid();
    std::vector<ThreadStack> out;
    std::vector<Slot*> used;  // by index into out
    for (const pid_t tid : threadIds()) {
        ThreadStack t;
        t.tid = tid;
        t.name = taskFile(tid, "comm");
        if (!t.name.empty() && t.name.back() == '\n') {
            t.name.pop_back();
        }
        Slot* slot = nullptr;
        if (tid == self) {
            t.frames = captureFrames(1);
        } else if (blocksSignal(tid, sig)) {
            t.status = ThreadStack::Status::SignalBlocked;
        } else {
            Slot* all = slots();
            // Slots return only in the second pass, so one capture can wait for at most 256
            // threads; those beyond get NoAnswer.
            for (std::size_t i = 0; i < slotCount && slot == nullptr; ++i) {
                int expected = Free;
                if (all[i].state.compare_exchange_strong(expected, Claimed)) {
                    slot = &all[i];
                }
            }
            if (slot == nullptr) {
                t.status = ThreadStack::Status::NoAnswer;
            } else {
                // Both stores come before the signal, so the handler finds its id and the
                // Requested state.
                slot->tid.store(tid, std::memory_order_release);
                slot->state.store(Requested, std::memory_order_release);
                if (::syscall(SYS_tgkill, ::getpid(), tid, sig) != 0) {
                    t.status = ThreadStack::Status::Ended;
                    slot->tid.store(0);
                    slot->state.store(Free);
                    slot = nullptr;
                }
            }
        }
        out.push_back(std::move(t));
        used.push_back(slot);
    }
    // One deadline serves all threads: twenty that never begin to answer cost about 500 ms
    // together, not 10 seconds.
    const auto deadline = std::chrono::steady_clock::now() + answerTimeout;
    for (std::size_t i = 0; i < out.size(); ++i) {
        Slot* slot = used[i];
        if (slot == nullptr) {
            continue;
        }
        for (;;) {
            const int state = slot->state.load(std::memory_order_acquire);
            if (state == Done) {
                for (std::size_t f = 0; f < slot->count && f < maxFrames; ++f) {
                    if (slot->frames[f] == nullptr) {
                        break;
                    }
                    out[i].frames.push_back(slot->frames[f]);
                }
                break;
            }
            // A handler that is writing is let finish; one that never began
            // by the deadline is given up.
            if (state == Requested && std::chrono::steady_clock::now() > deadline) {
                // The handler may have begun since the load; then the exchange fails and the loop
                // waits for Done. On success the slot is Claimed, so a late handler leaves it
                // alone.
                int expected = Requested;
                if (slot->state.compare_exchange_strong(expected, Claimed)) {
                    const bool alive = !taskFile(out[i].tid, "comm").empty();
                    out[i].status = alive ? ThreadStack::Status::NoAnswer : ThreadStack::Status::Ended;
                    break;
                }
                continue;
            }
            pauseBriefly();
        }
        // The id is cleared before the slot becomes Free. In the other order a new capture could
        // claim the slot and lose the id it had just stored.
        slot->tid.store(0, std::memory_order_release);
        slot->state.store(Free, std::memory_order_release);
    }
    return out;
}

namespace {
const char* statusText(ThreadStack::Status s) {
    switch (s) {
        case ThreadStack::Status::Captured:
            return "captured";
        case ThreadStack::Status::SignalBlocked:
            return "no stack: the thread blocks the capture signal";
        case ThreadStack::Status::NoAnswer:
            return "no stack: the thread did not answer in time";
        case ThreadStack::Status::Ended:
            return "no stack: the thread ended meanwhile";
    }
    return "";
}
}  // namespace

std::string allThreadsProfile() {
    const std::vector<ThreadStack> all = captureAllThreads();
    // The groups hold pointers into all, which must stay unchanged while they are used. Stacks
    // come out in the order of their addresses, not of their thread counts.
    std::map<Frames, std::vector<const ThreadStack*>> groups;
    std::vector<const ThreadStack*> without;
    for (const auto& t : all) {
        if (t.status == ThreadStack::Status::Captured) {
            groups[t.frames].push_back(&t);
        } else {
            without.push_back(&t);
        }
    }
    std::ostringstream out;
    out << "thread profile: total " << all.size() << "\n";
    for (const auto& [frames, threads] : groups) {
        out << '\n' << threads.size() << " @";
        for (const auto* t : threads) {
            out << ' ' << t->tid << " (" << t->name << ")";
        }
        out << '\n' << symbolise(frames);
    }
    for (const auto* t : without) {
        out << '\n' << "1 @ " << t->tid << " (" << t->name << ") " << statusText(t->status) << '\n';
    }
    return out.str();
}

std::string allThreadStacks() {
    std::ostringstream out;
    for (const auto& t : captureAllThreads()) {
        out << "\nthread " << t.tid << " (" << t.name << "):";
        if (t.status != ThreadStack::Status::Captured) {
            out << ' ' << statusText(t.status) << '\n';
            continue;
        }
        out << '\n' << symbolise(t.frames);
    }
    return out.str();
}

}  // namespace gui
