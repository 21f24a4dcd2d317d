#include "guard.hpp"

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <initializer_list>

namespace konsel {
namespace {

// Runs in the forked guard: only async-signal-safe calls from here on.
[[noreturn]] void guardMain(int readFd, int tty, const termios& original) {
    ::setsid();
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
        guardMain(p[0], tty, original);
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
