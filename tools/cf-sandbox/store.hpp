// The sandbox's account: zones and their DNS records, in memory.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "errors.hpp"

namespace sandbox {

// One member of a record's "data" object: numbers are kept as their decimal
// text, so the answer writes back what was sent.
struct DataField {
    std::string key, text;
    bool number = false;
};

struct Record {
    std::string id, type, name, content, comment;
    bool proxied = false;
    std::int64_t ttl = 1;
    std::optional<std::int64_t> priority;  // MX and URI, and SRV's from its data
    std::vector<DataField> data;           // empty when the type has no "data"
    std::vector<std::string> tags;         // "name:value" or "name"
    std::string createdOn, modifiedOn, commentModifiedOn, tagsModifiedOn;
    // The record as answers write it, set by the store whenever it stores the
    // record, so a page is the concatenation of its records' texts.
    std::string json;
};

struct Zone {
    std::string id, name, status = "active";
    std::vector<Record> records;
};

// A record as a request body gave it; fields absent stay unset. A "comment"
// of null is an empty one, "data" and "tags" of null are absent.
struct RecordInput {
    std::optional<std::string> type, name, content, comment;
    std::optional<bool> proxied;
    std::optional<std::int64_t> ttl, priority;
    std::optional<std::vector<DataField>> data;
    std::optional<std::vector<std::string>> tags;
};

class Store {
public:
    // The built-in sample account: zones under reserved example names, one of
    // them (example.org) with 250 records.
    void LoadSample();
    // {"zones": [{"id", "name", "status", "records": [{"id", "type", "name",
    //   "content", "priority", "proxied", "ttl", "comment"}]}]}; empty on
    //   success, else the reason.
    std::string Load(const std::string& json);

    // Runs read(zones) under the store's lock: answers are written from the
    // stored zones without copying them. read must not call the store.
    template <typename Read>
    void View(Read&& read) const {
        std::lock_guard lock(mutex_);
        read(static_cast<const std::vector<Zone>&>(zones_));
    }

    // Each validates and stores under the lock, so two racing writes cannot
    // both pass the identical-record and exclusivity checks. out is the
    // stored record.
    std::optional<APIFailure> Create(const std::string& zoneID, const RecordInput& in, Record& out);
    // PUT: the record replaced by in, as a creation would make it.
    std::optional<APIFailure> Replace(const std::string& zoneID, const std::string& recordID, const RecordInput& in,
                                      Record& out);
    // PATCH: the fields in sets change, the others stay.
    std::optional<APIFailure> Patch(const std::string& zoneID, const std::string& recordID, const RecordInput& in,
                                    Record& out);
    std::optional<APIFailure> Delete(const std::string& zoneID, const std::string& recordID);

private:
    // r's json written again, for r as stored in z.
    static void keep(const Zone& z, Record& r);
    std::optional<APIFailure> update(const std::string& zoneID, const std::string& recordID, const RecordInput& in,
                                     bool merge, Record& out);

    mutable std::mutex mutex_;  // guards zones_
    std::vector<Zone> zones_;
};

// 32 lower-case hex digits derived from text (stable ids for the sample).
std::string HexID(const std::string& text);
// The current time as Cloudflare writes it: 2024-01-02T03:04:05.000000Z.
std::string Now();

// The API's answers for an unknown zone or record.
APIFailure NoZone(const std::string& zoneID, const std::string& rest);
APIFailure NoRecord();

}  // namespace sandbox
