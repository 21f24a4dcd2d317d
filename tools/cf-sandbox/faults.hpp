// Misbehaviour on request: what the next API answers should do instead of
// answering normally. Set by options at start and by the control endpoint.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace sandbox {

enum class FaultMode {
    RateLimit,  // 429 with Retry-After and a Cloudflare-style error body
    Slow,       // answer normally after a delay
    Silent,     // answer nothing until the delay ends (then 504, empty), or the sandbox stops
    HTML,       // 502 with an HTML page
    Broken,     // 200 with a truncated JSON body
};

std::optional<FaultMode> ParseFaultMode(const std::string& name);  // "429", "slow", "silent", "html", "broken"

struct Fault {
    FaultMode mode = FaultMode::HTML;
    std::int64_t skip = 0;                  // API requests to let through first
    std::int64_t count = 1;                 // requests it applies to; -1 for all
    std::chrono::milliseconds delay{1000};  // Slow and Silent
    std::int64_t retryAfter = 30;           // RateLimit, seconds
};

class Faults {
public:
    void Add(const Fault& f);
    void Clear();
    // The fault the next API request gets, if any (consumes one use).
    std::optional<Fault> Next();
    // Sleeps up to d; returns early when the sandbox stops.
    void Wait(std::chrono::milliseconds d);
    void Stop();

private:
    std::mutex mutex_;  // guards queue_ and stopped_
    std::condition_variable wake_;
    std::vector<Fault> queue_;
    bool stopped_ = false;
};

}  // namespace sandbox
