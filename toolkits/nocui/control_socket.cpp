#include "control_socket.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <system_error>
#include <thread>

#include "gui/toolkit/thread.hpp"
#include "gui/toolkit/write_all.hpp"

namespace nocui {

namespace {

void complain(const std::string& what, const std::string& path, int err) {
    std::fprintf(stderr, "nocui: %s %s: %s\n", what.c_str(), path.c_str(),
                 std::generic_category().message(err).c_str());
}

bool fill(sockaddr_un& addr, const std::string& path) {
    addr = {};
    addr.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof(addr.sun_path)) {
        return false;
    }
    std::memcpy(addr.sun_path, path.data(), path.size());
    return true;
}

// Whether a server still answers at addr: a socket file nobody listens on
// is stale and may be replaced.
bool listening(const sockaddr_un& addr) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    const int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    // EAGAIN: its backlog is full, so it is very much alive.
    const bool alive = rc == 0 || errno == EAGAIN;
    ::close(fd);
    return alive;
}

// A name beside path for binding, so the socket gets its mode before it
// appears under path. It must fit sun_path as the path does, so it takes at
// most the room the path leaves (a path that fits leaves at least its own
// file name's length): a short name in a long directory gets short, random
// names, and bind() says when one is taken.
std::string temporaryName(const std::string& path) {
    static std::atomic<std::uint64_t> counter{0};
    static const std::uint64_t seed = std::random_device{}() ^ (std::uint64_t(::getpid()) << 32);
    constexpr std::size_t longest = sizeof(sockaddr_un::sun_path) - 1;
    constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const auto slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::size_t room = std::min<std::size_t>(longest - std::min(longest, dir.size()), 20);
    std::uint64_t x = seed ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15ULL);
    std::string name = room > 1 ? "." : "";  // hidden where there is room for it
    while (name.size() < room) {
        x ^= x >> 29;
        x *= 0xBF58476D1CE4E5B9ULL;
        x ^= x >> 32;
        name += digits[x % (sizeof digits - 1)];
    }
    return dir + name;
}

bool answer(int fd, const ControlSocket::Handler& handler, std::string_view line) {
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    return gui::writeAll(fd, handler(line) + '\n', gui::WriteTo::Socket);
}

void serveClient(int fd, const std::shared_ptr<const ControlSocket::Handler>& handler) {
    std::string pending;    // the start of a line whose end has not arrived
    bool skipping = false;  // inside a line already answered as too long
    std::string chunk(std::size_t{64} * 1024, '\0');
    for (;;) {
        const ssize_t n = ::recv(fd, chunk.data(), chunk.size(), 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;  // a line cut off by the hang-up is dropped unanswered
        }
        std::string_view rest(chunk.data(), static_cast<std::size_t>(n));
        bool alive = true;
        for (auto nl = rest.find('\n'); alive && nl != std::string_view::npos; nl = rest.find('\n')) {
            const std::string_view tail = rest.substr(0, nl);
            rest.remove_prefix(nl + 1);
            if (skipping) {
                skipping = false;
            } else if (pending.size() + tail.size() > ControlSocket::maxLine) {
                alive = gui::writeAll(fd, "error line too long\n", gui::WriteTo::Socket);
                pending.clear();
            } else if (pending.empty()) {
                alive = answer(fd, *handler, tail);
            } else {
                pending.append(tail);
                alive = answer(fd, *handler, pending);
                pending.clear();
            }
        }
        if (!alive) {
            break;
        }
        if (!skipping) {
            pending.append(rest);
            if (pending.size() > ControlSocket::maxLine) {
                pending.clear();
                pending.shrink_to_fit();
                skipping = true;
                if (!gui::writeAll(fd, "error line too long\n", gui::WriteTo::Socket)) {
                    break;
                }
            }
        }
    }
    ::close(fd);
}

void acceptLoop(const std::shared_ptr<ControlSocket::Listener>& listener,
                const std::shared_ptr<const ControlSocket::Handler>& handler) {
    for (;;) {
        const int fd = ::accept4(listener->fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
            try {
                gui::spawnDetached("nocui-client", [fd, handler] { serveClient(fd, handler); });
            } catch (...) {
                ::close(fd);  // no thread to spare: this client is turned away
            }
            continue;
        }
        if (listener->stopping.load()) {
            ::close(listener->fd);
            return;
        }
        if (errno != EINTR && errno != ECONNABORTED) {
            // Out of descriptors or memory, most likely: wait for some to
            // come back rather than give up the socket.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
}

}  // namespace

ControlSocket::ControlSocket(std::string path, std::shared_ptr<Listener> listener, dev_t dev, ino_t ino)
    : path_(std::move(path)), listener_(std::move(listener)), dev_(dev), ino_(ino) {}

std::unique_ptr<ControlSocket> ControlSocket::open(const std::string& path, Handler handler) {
    sockaddr_un addr;
    if (!fill(addr, path)) {
        std::fprintf(stderr, "nocui: unusable socket path (empty or too long): %s\n", path.c_str());
        return nullptr;
    }
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) {
            std::fprintf(stderr, "nocui: not replacing %s: it exists and is not a socket\n", path.c_str());
            return nullptr;
        }
        if (listening(addr)) {
            std::fprintf(stderr, "nocui: not replacing %s: another server listens there\n", path.c_str());
            return nullptr;
        }
    } else if (errno != ENOENT) {
        complain("cannot check socket path", path, errno);
        return nullptr;
    }

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        complain("cannot create socket for", path, errno);
        return nullptr;
    }
    std::string tmp;
    const auto fail = [&](const char* what, bool bound) -> std::unique_ptr<ControlSocket> {
        const int err = errno;
        if (bound) {
            ::unlink(tmp.c_str());
        }
        ::close(fd);
        complain(what, path, err);
        return nullptr;
    };
    // Bind under a private name, restrict it, only then listen and move it
    // onto the path. Until listen() every connect is refused, so the moment
    // the file carries the umask's mode admits nobody; and the path itself
    // never names a socket with a wider mode.
    for (int attempt = 0;; ++attempt) {
        if (attempt == 100) {
            return fail("cannot find a free temporary name beside", false);
        }
        tmp = temporaryName(path);
        sockaddr_un tmpAddr;
        if (tmp == path || !fill(tmpAddr, tmp)) {
            continue;  // only possible for a one-letter name: draw again
        }
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&tmpAddr), sizeof tmpAddr) == 0) {
            break;
        }
        if (errno != EADDRINUSE) {
            return fail("cannot bind socket for", false);
        }
    }
    if (::chmod(tmp.c_str(), 0600) != 0) {
        return fail("cannot restrict socket", true);
    }
    if (::listen(fd, SOMAXCONN) != 0) {
        return fail("cannot listen on", true);
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        return fail("cannot move socket onto", true);
    }
    if (::lstat(path.c_str(), &st) != 0) {
        return fail("cannot check socket", false);
    }

    auto listener = std::make_shared<Listener>();
    listener->fd = fd;
    auto shared = std::make_shared<const Handler>(std::move(handler));
    try {
        gui::spawnDetached("nocui-accept", [listener, shared] { acceptLoop(listener, shared); });
    } catch (...) {
        ::unlink(path.c_str());
        ::close(fd);
        std::fprintf(stderr, "nocui: cannot start socket thread for %s\n", path.c_str());
        return nullptr;
    }
    return std::unique_ptr<ControlSocket>(new ControlSocket(path, std::move(listener), st.st_dev, st.st_ino));
}

ControlSocket::~ControlSocket() {
    // Shut down before raising the flag: the accept thread closes the
    // descriptor only once it sees the flag, so the number cannot be reused
    // before shutdown() is done with it.
    ::shutdown(listener_->fd, SHUT_RDWR);
    listener_->stopping.store(true);
    removePath();
}

void ControlSocket::removePath() const {
    struct stat st;
    if (::lstat(path_.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_dev == dev_ && st.st_ino == ino_) {
        ::unlink(path_.c_str());
    }
}

}  // namespace nocui
