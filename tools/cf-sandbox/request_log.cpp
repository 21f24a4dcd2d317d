/*
 * Keeps requests in memory and, once Open has been given a path, also writes them to a file. One
 * mutex covers both, so lines and entries have the same order. Values are written as received, so
 * secrets must be masked before Add.
 */
#include "request_log.hpp"

#include <fcntl.h>
#include <unistd.h>

#include "cloudflare/json.hpp"

namespace sandbox {

std::string ToJSON(const LoggedRequest& r) {
    std::string out = "{\"method\": ";
    cloudflare::AppendJSONString(out, r.method);
    out += ", \"path\": ";
    cloudflare::AppendJSONString(out, r.path);
    out += ", \"headers\": [";
    // Pairs in an array, not an object, so a repeated header name keeps each value.
    for (std::size_t i = 0; i < r.headers.size(); ++i) {
        if (i > 0) out += ", ";
        out += '[';
        cloudflare::AppendJSONString(out, r.headers[i].first);
        out += ", ";
        cloudflare::AppendJSONString(out, r.headers[i].second);
        out += ']';
    }
    out += "], \"body\": ";
    cloudflare::AppendJSONString(out, r.body);
    out += ", \"auth_ok\": ";
    out += r.authOK ? "true" : "false";
    out += ", \"peer_port\": " + std::to_string(r.peerPort);
    out += '}';
    return out;
}

std::string RequestLog::Open(const std::string& path) {
    if (path.empty()) return {};
    // Appends to an existing file; a new one is readable by its owner only.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return "cannot open " + path;
    std::lock_guard lock(mutex_);
    file_ = ::fdopen(fd, "a");
    // fdopen owns the descriptor only on success.
    if (file_ == nullptr) {
        ::close(fd);
        return "cannot open " + path;
    }
    return {};
}

void RequestLog::Add(LoggedRequest r) {
    std::lock_guard lock(mutex_);
    if (file_ != nullptr) {
        std::string line = ToJSON(r) + "\n";
        // Flushed per request, so the file can be followed during the run.
        std::fwrite(line.data(), 1, line.size(), file_);
        std::fflush(file_);
    }
    entries_.push_back(std::move(r));
}

std::string RequestLog::AllJSON() const {
    std::lock_guard lock(mutex_);
    std::string out = "[";
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (i > 0) out += ",\n";
        out += ToJSON(entries_[i]);
    }
    out += "]";
    return out;
}

void RequestLog::Clear() {
    std::lock_guard lock(mutex_);
    // The file keeps its lines.
    entries_.clear();
}

RequestLog::~RequestLog() {
    if (file_ != nullptr) std::fclose(file_);
}

}  // namespace sandbox
