// The NOCUI_SOCKET server: a Unix stream socket where each line is one
// command answered by exactly one line.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace nocui {

class ControlSocket {
public:
    // Answers one command line (without its newline). Runs on the client's
    // own thread and may block there.
    using Handler = std::function<std::string(std::string_view line)>;

    // A longer line is answered "error line too long" and skipped.
    static constexpr std::size_t maxLine = std::size_t{1} << 20;

    // Listens at path, mode 0600. Refuses to replace anything there that is
    // not a socket, or a socket some server still listens on; replaces a
    // stale socket. On failure writes one line
    // starting "nocui:" to stderr and returns null.
    static std::unique_ptr<ControlSocket> open(const std::string& path, Handler handler);

    // Stops accepting and removes the socket file. Connected clients are
    // served until they hang up.
    ~ControlSocket();
    ControlSocket(const ControlSocket&) = delete;
    ControlSocket& operator=(const ControlSocket&) = delete;

    // Unlinks the path if it still names this socket (another process may
    // have put its own there since). Safe to call at exit, more than once.
    void removePath() const;

    struct Listener {
        int fd = -1;  // closed by the accept thread once stopping is set
        std::atomic<bool> stopping{false};
    };

private:
    ControlSocket(std::string path, std::shared_ptr<Listener> listener, dev_t dev, ino_t ino);

    const std::string path_;
    const std::shared_ptr<Listener> listener_;  // shared with the accept thread
    const dev_t dev_;
    const ino_t ino_;
};

}  // namespace nocui
