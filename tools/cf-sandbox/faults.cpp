/*
 * Keeps a queue of faults that request handlers draw from, one call to Next per API request. The
 * same mutex guards the queue and the stop flag, and Stop wakes handlers sleeping in Wait.
 */
#include "faults.hpp"

namespace sandbox {

std::optional<FaultMode> ParseFaultMode(const std::string& name) {
    if (name == "429") return FaultMode::RateLimit;
    if (name == "slow") return FaultMode::Slow;
    if (name == "silent") return FaultMode::Silent;
    if (name == "html") return FaultMode::HTML;
    if (name == "broken") return FaultMode::Broken;
    return std::nullopt;
}

void Faults::Add(const Fault& f) {
    std::lock_guard lock(mutex_);
    queue_.push_back(f);
}

void Faults::Clear() {
    std::lock_guard lock(mutex_);
    queue_.clear();
}

std::optional<Fault> Faults::Next() {
    std::lock_guard lock(mutex_);
    // Every queued fault counts this request against its skip; the first
    // whose skip is used up takes it.
    std::optional<Fault> taken;
    for (auto it = queue_.begin(); it != queue_.end();) {
        if (it->skip > 0) {
            --it->skip;
            ++it;
            continue;
        }
        // The loop goes on after a match so later faults still count this request: with skips 0
        // and 1, request one takes the first and request two the second. A count of -1 is never
        // lowered, so that fault stays queued.
        if (!taken) {
            taken = *it;
            if (it->count > 0 && --it->count == 0) {
                it = queue_.erase(it);
                continue;
            }
        }
        ++it;
    }
    return taken;
}

void Faults::Wait(std::chrono::milliseconds d) {
    std::unique_lock lock(mutex_);
    // The mutex is released while sleeping, and the predicate returns at once if Stop came first.
    wake_.wait_for(lock, d, [&] { return stopped_; });
}

void Faults::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    wake_.notify_all();
}

}  // namespace sandbox
