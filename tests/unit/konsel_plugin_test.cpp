// The built konsel.so as the library loads it, in a process with no
// controlling terminal: no queue, on the first call and on every later one.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "gui/toolkit/entry.hpp"

namespace {

// Runs in a forked child; the exit status says what went wrong.
int noTerminalChild() {
    if (::setsid() < 0) {
        return 10;
    }
    void* so = ::dlopen(KONSEL_SO, RTLD_NOW | RTLD_LOCAL);
    if (so == nullptr) {
        return 11;
    }
    const auto* channel = static_cast<const gui::PluginChannelEntry*>(::dlsym(so, "PluginChannel"));
    const auto* callback = static_cast<const gui::CallbackEntry*>(::dlsym(so, "Callback"));
    if (channel == nullptr || callback == nullptr ||
        !gui::entryMatches(channel->header, gui::pluginChannelSignature) ||
        !gui::entryMatches(callback->header, gui::callbackSignature)) {
        return 12;
    }
    // The library asks again before each send; the answer must not change.
    for (int i = 0; i < 3; ++i) {
        if (channel->fn() != nullptr) {
            return 13 + i;
        }
    }
    return 0;
}

TEST(KonselPlugin, WithoutATerminalThereIsNeverAQueue) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::_exit(noTerminalChild());
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
