// The concurrency demonstrations: a hand-over queue of numbers with readers,
// senders and a wait group, and a task group whose task raises an
// unrecoverable error that a fault catcher stops.
#include <cstdio>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>

#include "gui/debug.hpp"
#include "gui/debug_internal.hpp"
#include "gui/log/log.hpp"
#include "gui/sync/catcher.hpp"
#include "gui/sync/chan.hpp"
#include "gui/sync/task.hpp"
#include "gui/sync/wait_group.hpp"

namespace gui {

namespace {

using NumberChan = Chan<std::int64_t>;

// debugNumberChan and debugWG. "init()" replaces them while tasks use them:
// each task takes its own reference under the lock and keeps what it took,
// so a replaced counter stays alive for whoever still waits on it.
struct Demo {
    std::shared_ptr<NumberChan> debugNumberChan;
    std::shared_ptr<WaitGroup> debugWG;
};
std::mutex demoLock;  // guards demo()
Demo& demo() {
    static auto* d = new Demo;  // never destroyed: demonstration tasks outlive main
    return *d;
}

// Returns copies of both shared pointers taken at one moment, so the caller can block on them
// without holding demoLock.
Demo current() {
    std::lock_guard lock(demoLock);
    return demo();
}

// The handles, or nothing (with one line) before the first "init()".
bool ready(const Demo& d, const char* what) {
    if (d.debugNumberChan && d.debugWG) {
        return true;
    }
    log(what, "debugNumberChan is not made yet: press init() first");
    return false;
}

void stdoutLine(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

// The count can already be zero here, for example when a reader takes a number from
// generateNumbers(), which adds nothing to the count for what it sends. That is logged and the
// caller carries on.
void takeOne(const Demo& d, const char* who) {
    if (!d.debugWG->done()) {
        log(who, "debugWG is already at zero: not taken below it");
    }
}

// The queue is made once and kept, while every press installs a new wait group. Tasks already
// waiting hold the old group through their own reference, so its count still decides when they
// wake.
void init() {
    std::lock_guard lock(demoLock);
    Demo& d = demo();
    if (d.debugNumberChan) {
        log("debugNumberChan already made");
    } else {
        log("making debugNumberChan channel");
        d.debugNumberChan = std::make_shared<NumberChan>(0);
    }
    d.debugWG = std::make_shared<WaitGroup>();
}

void startReaders() {
    const Demo d = current();
    if (!ready(d, "printInt()")) {
        return;
    }
    d.debugWG->add(1);
    startTask([] { printInt(2, "routine1"); });
    d.debugWG->add(1);
    startTask([] { printInt(2, "routine2"); });
}

void startSenders(std::initializer_list<std::int64_t> numbers) {
    const Demo d = current();
    if (!ready(d, "sendNumber()")) {
        return;
    }
    // All senders are counted before the first one starts. Counting one at a time would let a
    // quick reader bring the count to zero between two starts and release a sender early.
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        d.debugWG->add(1);
    }
    for (const std::int64_t i : numbers) {
        startTask([i] { sendNumber(i); });
    }
}

void closeChan() {
    const Demo d = current();
    if (!ready(d, "close()")) {
        return;
    }
    std::ostringstream id;
    id << static_cast<const void*>(d.debugNumberChan.get());
    log("close() on", id.str());
    if (!d.debugNumberChan->close()) {
        log("close() debugNumberChan is already closed");
    }
}

}  // namespace

// After the hand-over the sender waits until the count is zero. From a fresh init(), two readers
// make the count 2 and the senders of 2 and 4 make it 4; the two receives bring it back to 2. Both
// senders then wait until debugWG.Done() is pressed twice, or two uncounted numbers from
// generateNumbers() are read.
void sendNumber(std::int64_t i) {
    log("START debugNumberChan <-", i, "  (sending", i, "to channel)");
    const Demo d = current();
    if (!ready(d, "sendNumber()")) {
        return;
    }
    if (!d.debugNumberChan->send(i)) {
        // The press counted this sender; nothing will read its number now.
        log("sendNumber() debugNumberChan is closed:", i, "was not sent");
        takeOne(d, "sendNumber()");
        return;
    }
    // The group is fetched anew, so an init() pressed during send() moves this task to the new
    // group. The temporary Demo holds its reference until wait() returns.
    current().debugWG->wait();
    log("END   debugNumberChan sendNumber() done", i);
}

// The handles are fetched again for each number, and a closed queue ends the run at once, without
// the final wait. A total of 4 sends 1, 2, 3 and 4; zero or less sends nothing and goes straight
// to the wait.
void generateNumbers(std::int64_t total) {
    stdoutLine("START generateNumbers()\n");
    for (std::int64_t idx = 1; idx <= total; ++idx) {
        log("ran debugNumberChan <= idx where idx =", idx);
        stdoutLine("S generateNumbers() sending " + std::to_string(idx) + " to channel\n");
        const Demo d = current();
        if (!ready(d, "generateNumbers()")) {
            return;
        }
        if (!d.debugNumberChan->send(idx)) {
            log("generateNumbers() debugNumberChan is closed:", idx, "was not sent");
            return;
        }
        stdoutLine("E generateNumbers() sending " + std::to_string(idx) + " to channel\n");
    }
    if (const Demo d = current(); d.debugWG) {
        d.debugWG->wait();
    }
    stdoutLine("END   generateNumbers()\n");
}

void printInt(std::int64_t i, const std::string& name) {
    log("START printInt", name, "read debugNumberChan()");
    // The queue is taken once for all reads, but the wait group is taken again after each number,
    // so after an init() between two reads the next one counts on the new group.
    const std::shared_ptr<NumberChan> chan = current().debugNumberChan;
    if (!chan) {
        log("printInt()", name, "debugNumberChan is not made yet: press init() first");
        return;
    }
    for (std::int64_t read = 0; read < i;) {
        const std::optional<std::int64_t> num = chan->receive();
        if (!num) {
            stdoutLine("END printInt() " + name + " read debugNumberChan\n");
            return;
        }
        log("printInt()", name, "read", *num, "from channel");
        takeOne(current(), "printInt()");
        ++read;
    }
}

// A Fatal raised by f ends here as log lines, and the function then returns normally; if none was
// caught, nothing is logged.
void ExampleCatcher(const std::function<void()>& f) {
    FaultCatcher catcher;
    catcher.run(f);
    const std::optional<Fatal>& caught = catcher.first();
    if (!caught) {
        return;
    }
    // One write for the error and its frames, so no other line comes between.
    SetWhere("brel/gui");
    std::string lines;
    appendLog(lines, debugError.load(), "ExampleCatcher() caught unrecoverable error:", caught->message());
    for (const std::string& fn : caught->functions()) {
        appendLog(lines, debugError.load(), "\t" + fn);
    }
    logdetail::writeLines(lines);
}

// The catcher sits inside the task, so the Fatal is stopped there and does not reach the group.
void startTheThing(TaskGroup& group) {
    group.go([] {
        ExampleCatcher([] {
            log(debugError, "startTheThing() == about to panic now");
            throw Fatal("test panic from the task group");
        });
    });
}

void testTaskGroup() {
    TaskGroup group;
    try {
        startTheThing(group);
        log(debugError, "panic?");
        Sleep(2);
        log(debugError, "panic? after sleep(5)");
    } catch (...) {
        // The group is local and its task may still be running, so leaving by an exception waits
        // for it just as the normal way out does.
        group.wait();
        throw;
    }
    group.wait();
}

void DebugChannels(Node* n, bool makeWindow) {
    Node* box = detail::debugContainer(n, makeWindow, "Channel Demo", "Chan");
    if (box == nullptr) {
        return;
    }
    Node* g = box->NewGroup("Channel stuff");
    g->NewButton("init()", [] { init(); });
    g->NewButton("printInt(2) x2 (<- chan)", [] { startReaders(); });
    g->NewButton("sendNumber(2) (chan <- 2, 4)", [] { startSenders({2, 4}); });
    g->NewButton("sendNumber(1) (chan <- 7)", [] { startSenders({7}); });
    g->NewButton("send 4 numbers (chan <- int)", [] {
        // Checked before the task is started, so a press ahead of init() gives one log line and no
        // task.
        if (!ready(current(), "generateNumbers()")) {
            return;
        }
        log("generateNumbers(4)");
        startTask([] { generateNumbers(4); });
    });
    g->NewButton("debugWG.Done()", [] {
        const Demo d = current();
        if (!ready(d, "debugWG.Done()")) {
            return;
        }
        log("ran debugWG.Done()");
        takeOne(d, "debugWG.Done()");
    });
    g->NewButton("close chan", [] { closeChan(); });
    g->NewButton("print", [] { log("waitgroup counter is ?"); });
}

}  // namespace gui
