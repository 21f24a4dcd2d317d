#include "guard.hpp"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace konsel {
namespace {

// Where the kernel keeps the process's command line and environment, from
// /proc/self/stat (fields 48 to 51); all zero when unknown.
struct ArgArea {
    char* argStart = nullptr;
    char* argEnd = nullptr;
    char* envStart = nullptr;
    char* envEnd = nullptr;
};

ArgArea argArea() {
    ArgArea a;
    std::ifstream in("/proc/self/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t paren = stat.rfind(')');
    if (paren == std::string::npos) {
        return a;
    }
    // Fields from the state (field 3) on, split at spaces: field N is at N - 3.
    std::istringstream fields(stat.substr(paren + 2));
    std::vector<std::string> f{std::istream_iterator<std::string>(fields),
                               std::istream_iterator<std::string>()};
    if (f.size() > 48) {
        auto at = [&](std::size_t field) {
            // An address the kernel gave, in this very process: the one way to it.
            // NOLINTNEXTLINE(performance-no-int-to-ptr)
            return reinterpret_cast<char*>(static_cast<std::uintptr_t>(std::stoull(f[field - 3])));
        };
        a.argStart = at(48);
        a.argEnd = at(49);
        a.envStart = at(50);
        a.envEnd = at(51);
    }
    return a;
}

// [forked guard] Names the guard, so no process list, pgrep or kill aimed at
// the program takes it for the program: its thread name and its command line
// ("<program>: konsel terminal guard"; past the arguments into the
// environment's room, which the guard no longer needs).
void nameGuard(const ArgArea& a, const std::string& title) {
    ::prctl(PR_SET_NAME, "konsel-guard", 0, 0, 0);
    if (a.argStart == nullptr || a.argEnd <= a.argStart) {
        return;
    }
    char* end = a.envStart == a.argEnd && a.envEnd > a.envStart ? a.envEnd : a.argEnd;
    const auto room = static_cast<std::size_t>(end - a.argStart);
    std::memset(a.argStart, 0, room);
    std::memcpy(a.argStart, title.data(), std::min(title.size(), room - 1));
}

// Runs in the forked guard: only async-signal-safe calls from here on.
[[noreturn]] void guardMain(int readFd, int tty, const termios& original, const ArgArea& area,
                            const std::string& title) {
    ::setsid();
    nameGuard(area, title);
    for (const int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGTSTP, SIGTTOU, SIGTTIN, SIGPIPE}) {
        ::signal(sig, SIG_IGN);  // NOLINT(concurrency-mt-unsafe): the forked guard has one thread
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);  // NOLINT(concurrency-mt-unsafe): one thread here
    // Keep only the pipe (as 0) and the terminal (as 1): any other inherited
    // descriptor, a log pipe's write end above all, must not be held open.
    const int rd = ::fcntl(readFd, F_DUPFD, 10);
    const int out = ::fcntl(tty, F_DUPFD, 10);
    ::dup2(rd, 0);
    ::dup2(out, 1);
    ::syscall(SYS_close_range, 2U, ~0U, 0U);
    bool dirty = true;
    for (;;) {
        char c = 0;
        const ssize_t n = ::read(0, &c, 1);
        if (n == 1) {
            dirty = c != 'C';
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        break;
    }
    if (dirty) {
        ::tcsetattr(1, TCSANOW, &original);
        [[maybe_unused]] const ssize_t w =
            ::write(1, terminalResetSequence, sizeof terminalResetSequence - 1);
        ::tcsetattr(1, TCSANOW, &original);
    }
    ::_exit(0);
}

}  // namespace

bool Guard::start(int tty, const termios& original) {
    // Made before the fork: the guard may only make async-signal-safe calls.
    const ArgArea area = argArea();
    const std::string title = std::string(program_invocation_short_name) + ": konsel terminal guard";
    int p[2];
    if (::pipe2(p, O_CLOEXEC) != 0) {
        return false;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(p[0]);
        ::close(p[1]);
        return false;
    }
    if (child == 0) {
        // The middle process ends at once, so the guard is nobody's child
        // to wait for and outlives the program.
        if (::fork() != 0) {
            ::_exit(0);
        }
        ::close(p[1]);
        guardMain(p[0], tty, original, area, title);
    }
    ::close(p[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    pipe_ = p[1];
    return true;
}

void Guard::say(char c) {
    if (pipe_ >= 0) {
        [[maybe_unused]] const ssize_t n = ::write(pipe_, &c, 1);
    }
}

void Guard::dirty() { say('D'); }

void Guard::clean() { say('C'); }

}  // namespace konsel
