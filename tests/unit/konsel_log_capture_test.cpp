// Standard error caught while konsel owns the terminal: into the pane, never
// blocking a logger, and all of it on the real standard error at the end.
// Each case runs in a forked child whose fd 2 is a file, so the test's own
// standard error is never touched.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "log_capture.hpp"

namespace konsel {
namespace {

std::string readFile(const char* path) {
    std::string out;
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr) {
        return out;
    }
    char buf[4096];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        out.append(buf, n);
    }
    std::fclose(f);
    return out;
}

// Waits (bounded) until the capture has handed over `want` bytes.
std::string takeAtLeast(LogCapture& capture, std::size_t want) {
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (got.size() < want && std::chrono::steady_clock::now() < deadline) {
        got += capture.takeNew();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return got;
}

int child(const char* path) {
    const int file = ::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (file < 0 || ::dup2(file, 2) < 0) {
        return 10;
    }
    const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    auto* capture = new LogCapture;  // its drain thread may outlive the case
    if (!capture->start(wake, false)) {
        return 11;
    }
    std::fprintf(stderr, "first line\n");
    std::thread([] { [[maybe_unused]] auto n = ::write(2, "second line\n", 12); }).join();
    // Far more than a pipe holds, with nobody taking it yet: must not block.
    const std::string big(256 * 1024, 'x');
    if (::write(2, big.data(), big.size()) != static_cast<ssize_t>(big.size())) {
        return 12;
    }
    const std::string want = "first line\nsecond line\n" + big;
    if (takeAtLeast(*capture, want.size()) != want) {
        return 13;
    }
    if (!readFile(path).empty()) {
        return 14;  // nothing reached the real standard error while caught
    }
    std::fprintf(stderr, "last line\n");
    capture->stop();
    if (readFile(path) != want + "last line\n") {
        return 15;
    }
    // Afterwards fd 2 is the file again.
    std::fprintf(stderr, "after\n");
    return readFile(path) == want + "last line\nafter\n" ? 0 : 16;
}

TEST(KonselLogCapture, CatchesEverythingAndWritesItBackAtTheEnd) {
    char path[] = "/tmp/konsel-capture-XXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    ::close(fd);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::_exit(child(path));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ::unlink(path);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace konsel
