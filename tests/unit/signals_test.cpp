// SIGTERM, SIGINT and SIGHUP end a program on the library the orderly way.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "gui/node.hpp"
#include "tests/support/recording_plugin.hpp"

namespace gui {
namespace {

void exitHandlerRan() { std::fputs("exit handler ran\n", stderr); }

// In the child: a plug-in's exit handler registered, a build going on when
// the signal comes, from another thread than the one that waits for it.
[[noreturn]] void buildThenGetSignal(int sig) {
    std::at_quick_exit(exitHandlerRan);
    testing::RecordingPlugin::add("kit");
    Node* w = me.rootNode->NewWindow("w");
    ::kill(::getpid(), sig);
    for (int i = 0;; ++i) {
        w->NewLabel("label " + std::to_string(i));
    }
}

TEST(SignalsDeathTest, EndThroughTheOrderlyExitWithTheSignalsStatus) {
    struct Row {
        int sig;
        const char* name;
    };
    for (const Row r : {Row{SIGTERM, "SIGTERM"}, Row{SIGINT, "SIGINT"}, Row{SIGHUP, "SIGHUP"}}) {
        SCOPED_TRACE(r.name);
        EXPECT_EXIT(buildThenGetSignal(r.sig), ::testing::ExitedWithCode(128 + r.sig),
                    std::string("brel/gui exit \\[signal ") + r.name + "\\]\n(.*\n)*exit handler ran\n");
    }
}

TEST(Signals, ChildrenForkedStartWithThemUnblocked) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        sigset_t mask;
        ::pthread_sigmask(SIG_SETMASK, nullptr, &mask);
        ::_exit(sigismember(&mask, SIGTERM) == 0 && sigismember(&mask, SIGINT) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace gui
