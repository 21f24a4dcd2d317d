// A test client of the control socket: a line out, a line back.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace nocui_test {

// Owns one stream socket and the bytes received beyond the last line returned. A failed connect
// does not throw but leaves fd_ at -1, so connected() has to be asked. Copying is off because two
// owners would close the same descriptor.
class Client {
public:
    explicit Client(const std::string& path) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        if (::connect(fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~Client() { hangUp(); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    [[nodiscard]] bool connected() const { return fd_ >= 0; }

    void hangUp() {
        if (fd_ >= 0) {
            ::close(fd_);
            // Marks the socket as closed, so the destructor does not close a number that may since
            // belong to another descriptor.
            fd_ = -1;
        }
    }

    bool write(std::string_view data) {
        while (!data.empty()) {
            // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a vanished
            // peer into a false return where SIGPIPE would end the test program.
            const ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
            if (n <= 0) {
                return false;
            }
            data.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }

    // The next answer line, or nothing if none comes within the timeout.
    std::optional<std::string> readLine(std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            // Look in the buffer before polling: one recv can bring several lines, and poll does
            // not report bytes already read. From "ok\n[1]\n" this call returns "ok" and keeps
            // "[1]\n" for the next.
            if (const auto nl = buffer_.find('\n'); nl != std::string::npos) {
                std::string line = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd pfd{fd_, POLLIN, 0};
            // The time left shrinks each round, so an answer in pieces cannot stretch the total
            // wait. A negative value must be caught first, because poll would take it as no limit.
            if (left.count() < 0 || ::poll(&pfd, 1, static_cast<int>(left.count())) <= 0) {
                return std::nullopt;
            }
            char buf[65536];
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) {
                return std::nullopt;
            }
            buffer_.append(buf, static_cast<std::size_t>(n));
        }
    }

    std::string command(std::string_view line) {
        if (!write(std::string(line) + '\n')) {
            // Failures come back as text no command answers with, so a comparison with the
            // expected reply fails and shows which half went wrong.
            return "<send failed>";
        }
        return readLine().value_or("<no answer>");
    }

private:
    int fd_ = -1;
    std::string buffer_;
};

}  // namespace nocui_test
