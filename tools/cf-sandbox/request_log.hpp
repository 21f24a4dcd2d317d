// Every request the sandbox saw: method, path with query, headers (the
// X-Auth-Key and Authorization values masked), body, the client's port.
// Appended to a file as one JSON object per line and kept in memory for the
// control endpoint.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace sandbox {

struct LoggedRequest {
    std::string method, path, body;
    std::vector<std::pair<std::string, std::string>> headers;  // sorted by name, as the HTTP library keeps them
    bool authOK = false;                                       // the credentials were accepted (for reading)
    int peerPort = 0;                                          // the client's port: requests of one connection share it
};

// The JSON object of one logged request (one line, no line break).
std::string ToJSON(const LoggedRequest& r);

class RequestLog {
public:
    // Empty path: memory only. Empty on success, else the reason.
    std::string Open(const std::string& path);
    void Add(LoggedRequest r);
    std::string AllJSON() const;  // a JSON array of every logged request
    void Clear();
    ~RequestLog();

private:
    mutable std::mutex mutex_;  // guards file_ and entries_
    std::FILE* file_ = nullptr;
    std::vector<LoggedRequest> entries_;
};

}  // namespace sandbox
