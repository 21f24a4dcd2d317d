// The sandbox's account: zones and their DNS records, in memory.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace sandbox {

struct Record {
    std::string id, type, name, content, comment;
    bool proxied = false;
    std::int64_t ttl = 1;
    std::string createdOn;
};

struct Zone {
    std::string id, name;
    std::vector<Record> records;
};

// A Cloudflare-style error: code and message, and the HTTP status it goes with.
struct APIFailure {
    int status = 400;
    std::int64_t code = 0;
    std::string message;
};

// A new record as the request body gave it; fields absent stay unset.
struct NewRecord {
    std::optional<std::string> type, name, content, comment;
    std::optional<bool> proxied;
    std::optional<std::int64_t> ttl;
};

class Store {
public:
    // The built-in sample account: zones under reserved example names, one of
    // them (example.org) with 250 records.
    void LoadSample();
    // {"zones": [{"id", "name", "records": [{"id", "type", "name", "content",
    //   "proxied", "ttl", "comment"}]}]}; empty on success, else the reason.
    std::string Load(const std::string& json);

    // Copies taken under the store's lock.
    std::vector<Zone> Zones() const;
    std::optional<Zone> FindZone(const std::string& id) const;

    // Validates and stores the record; the stored record or the refusal.
    std::optional<APIFailure> Create(const std::string& zoneID, const NewRecord& in, Record& created);

private:
    mutable std::mutex mutex_;  // guards zones_
    std::vector<Zone> zones_;
};

// 32 lower-case hex digits derived from text (stable ids for the sample).
std::string HexID(const std::string& text);
// The current time as Cloudflare writes it: 2024-01-02T03:04:05.000000Z.
std::string Now();

}  // namespace sandbox
