// A line out, a line back, on the headless toolkit's control socket; and the
// loading of that toolkit from the build folder, for the benchmarks that go
// through it.
#pragma once

#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "gui/node.hpp"

namespace bench {

// A line out, a line back, on the headless toolkit's control socket.
class ControlClient {
public:
    explicit ControlClient(const std::string& path, std::chrono::seconds giveUp = std::chrono::seconds(10)) {
        const auto deadline = std::chrono::steady_clock::now() + giveUp;
        while (std::chrono::steady_clock::now() < deadline) {  // the toolkit opens the socket on its own time
            fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
            if (::connect(fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) {
                timeval tv{static_cast<time_t>(giveUp.count()), 0};
                ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
                return;
            }
            ::close(fd_);
            fd_ = -1;
            ::usleep(10'000);
        }
    }
    ~ControlClient() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    ControlClient(const ControlClient&) = delete;
    ControlClient& operator=(const ControlClient&) = delete;

    bool connected() const { return fd_ >= 0; }

    bool write(std::string_view data) {
        while (!data.empty()) {
            const ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
            if (n <= 0) {
                return false;
            }
            data.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }

    std::optional<std::string> readLine() {
        for (;;) {
            if (const auto nl = buffer_.find('\n'); nl != std::string::npos) {
                std::string line = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                return line;
            }
            char buf[4096];
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) {
                return std::nullopt;
            }
            buffer_.append(buf, static_cast<std::size_t>(n));
        }
    }

private:
    int fd_ = -1;
    std::string buffer_;
};

// The build folder: this program lives in its bench/ subfolder.
inline std::filesystem::path buildDir() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
}

// Loads build/toolkit/nocui.so with its socket in a fresh folder; returns the
// socket's path, or nothing when the toolkit is not built or the folder
// cannot be made.
inline std::optional<std::string> loadNocui() {
    const auto dir = buildDir();
    if (!std::filesystem::exists(dir / "toolkit" / "nocui.so")) {
        return std::nullopt;
    }
    static char tmpl[] = "/tmp/brel-bench-XXXXXX";
    if (::mkdtemp(tmpl) == nullptr) {
        return std::nullopt;
    }
    const std::string socket = std::string(tmpl) + "/nocui.sock";
    ::setenv("NOCUI_SOCKET", socket.c_str(), 1);
    std::filesystem::current_path(dir);  // where toolkit/nocui.so resolves
    gui::me.rootNode->LoadToolkit("nocui");
    return socket;
}

// Asks `find name` until the toolkit lists exactly `id`.
inline bool waitUntilListed(ControlClient& client, const std::string& name, std::int64_t id,
                            std::chrono::seconds giveUp = std::chrono::seconds(60)) {
    std::string listed = "[";  // appended, not "[" + id: GCC 12 at -O3 warns on that form
    listed += std::to_string(id);
    listed += ']';
    const std::string command = "find " + name + "\n";
    for (const auto deadline = std::chrono::steady_clock::now() + giveUp;
         std::chrono::steady_clock::now() < deadline;) {
        if (!client.write(command)) {
            return false;
        }
        if (client.readLine().value_or("") == listed) {
            return true;
        }
        ::usleep(200);
    }
    return false;
}

}  // namespace bench
