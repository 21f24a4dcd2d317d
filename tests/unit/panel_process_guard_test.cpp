// What the panel sets about its process before it holds a key: SIGPIPE
// ignored (a closed pipe is a failed write, not the end), not dumpable, no
// core file.
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "gui/examples/cloudflare/process_guard.hpp"

namespace {

TEST(ProcessGuard, IgnoresSigpipeAndLeavesNoCoreAndNoDump) {
    ASSERT_TRUE(panel::guardProcess().empty());
    EXPECT_EQ(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
    rlimit core{};
    ASSERT_EQ(::getrlimit(RLIMIT_CORE, &core), 0);
    EXPECT_EQ(core.rlim_cur, 0U);
    EXPECT_EQ(core.rlim_max, 0U);

    // A write to a pipe nobody reads fails with EPIPE and this process goes on.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    errno = 0;
    EXPECT_EQ(::write(fds[1], "x", 1), -1);
    EXPECT_EQ(errno, EPIPE);
    ::close(fds[1]);
}

}  // namespace
