// The run-time internals view: build information, threads, profiles, stacks,
// memory and the release of free memory, and the crash report's detail.
#include <atomic>
#include <memory>
#include <string>

#include "gui/debug.hpp"
#include "gui/debug_internal.hpp"
#include "gui/log/log.hpp"
#include "gui/sync/blocking_profile.hpp"
#include "gui/sync/build_info.hpp"
#include "gui/sync/fatal.hpp"
#include "gui/sync/runtime_stats.hpp"
#include "gui/sync/thread_stacks.hpp"

namespace gui {

namespace {

// The view's output box, filled in when the box is made; every button of
// that view writes through it, so two views never mix their output.
using OutputCell = std::shared_ptr<std::atomic<Node*>>;

// Replaces whatever the box held. The cell is null until DebugRuntimeWindow() stores the box, so a
// press before that ends in the log line.
void show(const OutputCell& out, const std::string& text) {
    if (Node* box = out->load()) {
        box->SetText(text);
        return;
    }
    log(debugError, "runtime internals: the output box is not made yet");
}

void allThreadsInCrashReports() {
    setCrashDetail(CrashDetail::All);
    log("SetCrashDetail() crash reports now show every thread");
}

// Silent without a box, since it follows a show() that has already logged the lack of one.
void append(const OutputCell& out, const std::string& text) {
    if (Node* box = out->load()) {
        box->AppendText(text);
    }
}

}  // namespace

void DebugRuntimeWindow(Node* n, bool makeWindow) {
    Node* box = detail::debugContainer(n, makeWindow, "Runtime Internals", "Runtime Internals");
    if (box == nullptr) {
        return;
    }
    // The buttons are built before the box they write to, so their callbacks share this cell
    // instead of a node. It lives for as long as one of them holds it.
    auto out = std::make_shared<std::atomic<Node*>>(nullptr);

    Node* g = box->NewGroup("Language Internals");
    g->NewButton("ReadBuildInfo()", [out] { show(out, buildInfoText()); });
    g->NewButton("NumThreads()", [out] {
        // show() replaces the text and append() then adds the count below the profile; in the
        // other order the count would be lost.
        show(out, allThreadsProfile());
        append(out, "NumThreads() = " + std::to_string(threadCount()) + "\n");
    });
    g->NewButton("HeapProfile()", [out] { show(out, heapProfile()); });
    g->NewButton("CurrentStack()", [out] { show(out, currentStack()); });
    g->NewButton("ThreadProfile()", [out] { show(out, allThreadsProfile()); });
    g->NewButton("BlockProfile()", [out] { show(out, blockingProfile()); });
    g->NewButton("ThreadCreateProfile()", [out] { show(out, threadCreationProfile()); });
    g->NewButton("ReadMemStats()", [out] { show(out, runtimeReadMemStats()); });
    g->NewButton("malloc_trim()", [out] {
        // Must be read before releaseMemory(); the second reading is taken while the text is
        // built, after the release.
        const std::string before = runtimeReadMemStats();
        releaseMemory();
        show(out,
             "Before malloc_trim():\n\n" + before + "\n\nAfter malloc_trim():\n\n" + runtimeReadMemStats());
    });
    g->NewButton("ReadGCStats()", [out] {
        // One reading feeds both the log record and the box, so the two agree.
        const GCStats s = readGCStats();
        log(gcStatsRecord(s));
        show(out, gcStatsText(s));
    });
    g->NewButton("SetCrashDetail(\"all\")", [] { allThreadsInCrashReports(); });
    // Nothing in this callback catches the Fatal, unlike startTheThing(), where ExampleCatcher()
    // stops it, so it leaves the callback.
    g->NewButton("Fatal(\"test\")", [] { throw Fatal("test"); });

    Node* todo = box->NewGroup("TODO: finish these");
    todo->NewButton("AllThreadStacks()", [] {});
    todo->NewButton("SetMemoryLimit()", [] {});
    todo->NewButton("SetMaxStack()", [] {});
    todo->NewButton("SetMaxThreads()", [] {});
    todo->NewButton("SetCrashDetail(\"all\")", [] { allThreadsInCrashReports(); });
    todo->NewButton("dumpModuleInfo() (deprecated)", [out] { show(out, dumpModuleInfo()); });

    Node* output = box->NewGroup("output")->NewTextbox("outputBox");
    output->SetCustom([output] { log("runtime internals outputBox =", output->GetText(), output->id()); });
    // Stored last, once the box has its callback; from here on the buttons write to it instead of
    // logging.
    out->store(output);
}

}  // namespace gui
