/*
 * Keeps zones and their DNS records in memory and applies creates, updates and deletes to them.
 * LoadSample and Load build a complete zone list on the side and swap it in under the mutex, while
 * the write methods hold that mutex from lookup to storage. A create or update passes through
 * BuildRecord, then CheckConflicts, and changes the stored list only when both accept it. Before a
 * record is stored its JSON text is rendered by keep, so that step has to follow the last change
 * to any field.
 */
#include "store.hpp"

#include <arpa/inet.h>
#include <simdjson.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <ctime>

#include "answers.hpp"
#include "rules.hpp"

namespace sandbox {
namespace {

// Shared by all stores in the process, each with its own mutex, hence atomic.
std::atomic<std::uint64_t> counter{1};

const std::string sampleTime = "2024-01-02T03:04:05.000000Z";

// Linear search by id, null when nothing matches. The pointer points into the vector, so use it
// only while the lock is held and no zone is added or removed.
Zone* findZone(std::vector<Zone>& zones, const std::string& id) {
    auto it = std::find_if(zones.begin(), zones.end(), [&](const Zone& z) { return z.id == id; });
    return it == zones.end() ? nullptr : &*it;
}

}  // namespace

// The rest argument is the path after the zone id: "abc" with "/dns_records" reports
// /zones/abc/dns_records.
APIFailure NoZone(const std::string& zoneID, const std::string& rest) {
    return APIFailure{
        404,
        {APIError{
             7003, "Could not route to /zones/" + zoneID + rest + ", perhaps your object identifier is invalid?", {}},
         APIError{7000, "No route for that URI", {}}}};
}

APIFailure NoRecord() { return Failure(404, 81044, "Record does not exist."); }

std::string HexID(const std::string& text) {
    // Two FNV-1a passes with different offsets: stable, not secret.
    auto fnv = [&](std::uint64_t h) {
        // Unsigned, so bytes from 0x80 up are not sign-extended before the XOR, which would change
        // the hash.
        for (unsigned char c : text) {
            h ^= c;
            h *= 1099511628211ULL;
        }
        return h;
    };
    // Two 64-bit hashes at 16 zero-padded digits each, plus the terminating null.
    char buffer[33];
    std::snprintf(buffer, sizeof buffer, "%016llx%016llx",
                  static_cast<unsigned long long>(fnv(14695981039346656037ULL)),
                  static_cast<unsigned long long>(fnv(1469598103934665603ULL)));
    return buffer;
}

std::string Now() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    // UTC, as the Z suffix claims, and written into a local tm rather than a shared static one.
    gmtime_r(&t, &tm);
    char buffer[40];
    // The fraction is literal zeros: the clock is read in whole seconds, so two writes within one
    // second get equal times.
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S.000000Z", &tm);
    return buffer;
}

// Renders into a roomy scratch string, then stores a fresh copy sized to the text. The reserved
// 512 bytes would otherwise stay allocated for every record.
void Store::keep(const Zone& z, Record& r) {
    std::string text;
    text.reserve(512);
    WriteRecord(text, z, r);
    // Kept for the record's life: no room left over from writing it.
    r.json = std::string(text);
}

void Store::LoadSample() {
    std::vector<Zone> zones;
    // The returned reference dies when a later call makes the vector grow, so each zone's records
    // must all be added before the next zone is started.
    auto zone = [&](const std::string& name) -> Zone& {
        zones.push_back(Zone{HexID("zone " + name), name, "active", {}});
        return zones.back();
    };
    auto add = [&](Zone& z, const std::string& type, const std::string& name, const std::string& content, bool proxied,
                   std::int64_t ttl) -> Record& {
        Record r;
        r.type = type;
        r.name = NormaliseName(name, z.name);
        r.content = content;
        // Uses the normalised name and no clock or counter, so the sample ids are the same on
        // every run.
        r.id = HexID("record " + z.name + " " + type + " " + r.name + " " + content);
        r.proxied = proxied;
        r.ttl = ttl;
        r.createdOn = r.modifiedOn = sampleTime;
        z.records.push_back(std::move(r));
        return z.records.back();
    };
    // The texts are written once every field is set (some are set after add).
    auto keepAll = [](Zone& z) {
        for (Record& r : z.records) keep(z, r);
    };
    Zone& com = zone("example.com");
    add(com, "A", "@", "192.0.2.1", true, 1);
    add(com, "AAAA", "@", "2001:db8::1", true, 1);
    add(com, "CNAME", "www", "example.com", true, 1);
    add(com, "A", "mail", "192.0.2.25", false, 3600);
    // Set through the reference add returns, which is valid only until the next record is added to
    // this zone.
    add(com, "MX", "@", "mail.example.com", false, 3600).priority = 10;
    add(com, "TXT", "@", "\"v=spf1 mx -all\"", false, 3600);
    Zone& net = zone("example.net");
    add(net, "A", "@", "198.51.100.10", false, 300);
    add(net, "AAAA", "ns1", "2001:db8:1::53", false, 86400);
    add(net, "NS", "@", "ns1.example.net", false, 86400);
    Zone& org = zone("example.org");
    for (int i = 0; i < 250; ++i) {
        std::string n = std::to_string(i);
        if (i % 2 == 0) {
            add(org, "A", "host" + n, "203.0.113." + std::to_string(i % 254 + 1), i % 4 == 0, i % 4 == 0 ? 1 : 3600);
        } else {
            char v6[40];
            std::snprintf(v6, sizeof v6, "2001:db8:2::%x", i);
            add(org, "AAAA", "host" + n, v6, false, 3600);
        }
    }
    zone("example.test");
    for (Zone& z : zones) keepAll(z);
    std::lock_guard lock(mutex_);
    zones_ = std::move(zones);
}

// Any error returns before the final swap, so a rejected document leaves the current zones as they
// were.
std::string Store::Load(const std::string& json) {
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    if (auto err = parser.parse(json).get(root); err) return simdjson::error_message(err);
    simdjson::dom::array zones;
    // The get calls return an error code that is non-zero when the member is missing or has
    // another type, so a true condition means failure.
    if (root["zones"].get(zones)) return "\"zones\" must be a list";
    std::vector<Zone> loaded;
    for (auto z : zones) {
        Zone zone;
        std::string_view text;
        if (z["name"].get(text)) return "every zone needs a \"name\" text";
        zone.name = text;
        zone.name = Lower(zone.name);
        // A missing id is derived from the lower-cased name, with the formula LoadSample uses, so
        // it stays the same across loads.
        zone.id = z["id"].get(text) ? HexID("zone " + zone.name) : std::string(text);
        if (!z["status"].get(text)) zone.status = text;
        simdjson::dom::array records;
        if (!z["records"].get(records)) {
            for (auto r : records) {
                Record rec;
                if (r["type"].get(text)) return "every record needs a \"type\" text";
                rec.type = text;
                if (r["name"].get(text)) return "every record needs a \"name\" text";
                rec.name = NormaliseName(text, zone.name);
                // The text view still holds the name as written here; the next get overwrites it.
                if (rec.name.empty()) return "record name " + std::string(text) + " is outside its zone";
                if (r["content"].get(text)) return "every record needs a \"content\" text";
                rec.content = text;
                if (!r["comment"].get(text)) rec.comment = text;
                bool b = false;
                if (!r["proxied"].get(b)) rec.proxied = b;
                std::int64_t ttl = 0;
                if (!r["ttl"].get(ttl)) rec.ttl = ttl;
                std::int64_t priority = 0;
                if (!r["priority"].get(priority)) rec.priority = priority;
                rec.id = r["id"].get(text)
                             ? HexID("record " + zone.name + " " + rec.type + " " + rec.name + " " + rec.content)
                             : std::string(text);
                rec.createdOn = rec.modifiedOn = sampleTime;
                // Must come after the id and times are set and before the record is moved away.
                keep(zone, rec);
                zone.records.push_back(std::move(rec));
            }
        }
        loaded.push_back(std::move(zone));
    }
    std::lock_guard lock(mutex_);
    zones_ = std::move(loaded);
    return {};
}

std::optional<APIFailure> Store::Create(const std::string& zoneID, const RecordInput& in, Record& out) {
    std::lock_guard lock(mutex_);
    Zone* zone = findZone(zones_, zoneID);
    if (zone == nullptr) return NoZone(zoneID, "/dns_records");
    Record r;
    if (auto refused = BuildRecord(*zone, in, r)) return refused;
    if (auto refused = CheckConflicts(*zone, r, "")) return refused;
    std::string now = Now();
    // The counter keeps ids apart when the same name is created twice within one second.
    r.id = HexID("new " + std::to_string(counter++) + " " + r.name + " " + now);
    r.createdOn = r.modifiedOn = now;
    if (!r.comment.empty()) r.commentModifiedOn = now;
    if (!r.tags.empty()) r.tagsModifiedOn = now;
    keep(*zone, r);
    // Stores a copy first, because the next line moves the record out to the caller.
    zone->records.push_back(r);
    out = std::move(r);
    return std::nullopt;
}

std::optional<APIFailure> Store::Replace(const std::string& zoneID, const std::string& recordID, const RecordInput& in,
                                         Record& out) {
    return update(zoneID, recordID, in, false, out);
}

std::optional<APIFailure> Store::Patch(const std::string& zoneID, const std::string& recordID, const RecordInput& in,
                                       Record& out) {
    return update(zoneID, recordID, in, true, out);
}

// Shared body of Replace and Patch. With merge, gaps in the input are filled from the stored
// record, and from there both take the same path through validation and storage.
std::optional<APIFailure> Store::update(const std::string& zoneID, const std::string& recordID, const RecordInput& in,
                                        bool merge, Record& out) {
    std::lock_guard lock(mutex_);
    Zone* zone = findZone(zones_, zoneID);
    if (zone == nullptr) return NoZone(zoneID, "/dns_records/" + recordID);
    auto it =
        std::find_if(zone->records.begin(), zone->records.end(), [&](const Record& r) { return r.id == recordID; });
    if (it == zone->records.end()) return NoRecord();
    RecordInput full = in;
    if (merge) {
        // What the patch leaves out keeps the record's value.
        const Record& old = *it;
        if (!full.type) full.type = old.type;
        if (!full.name) full.name = old.name;
        // Content, data and priority carry over only while the type stays the same: turning an MX
        // record into TXT does not bring its priority 10 along. Type was filled in above, so the
        // dereference is valid.
        bool sameType = *full.type == old.type;
        // When the patch supplies data, the old content is not filled in beside it.
        if (!full.content && !full.data && sameType) full.content = old.content;
        if (!full.data && sameType && !old.data.empty()) full.data = old.data;
        if (!full.priority && sameType) full.priority = old.priority;
        if (!full.proxied) full.proxied = old.proxied;
        if (!full.ttl) full.ttl = old.ttl;
        if (!full.comment) full.comment = old.comment;
        if (!full.tags) full.tags = old.tags;
    }
    // Works on a copy, which carries over the id and creation time, so a refusal leaves the stored
    // record untouched.
    Record r = *it;
    if (auto refused = BuildRecord(*zone, full, r)) return refused;
    // Passes the record's own id, where Create, having none yet, passes an empty string.
    if (auto refused = CheckConflicts(*zone, r, recordID)) return refused;
    std::string now = Now();
    r.modifiedOn = now;
    // Compares with the stored record, so this has to run before it is overwritten. An unchanged
    // comment keeps its old time, and a cleared one loses it.
    if (r.comment != it->comment) r.commentModifiedOn = r.comment.empty() ? "" : now;
    if (r.tags != it->tags) r.tagsModifiedOn = r.tags.empty() ? "" : now;
    keep(*zone, r);
    *it = r;
    out = std::move(r);
    return std::nullopt;
}

std::optional<APIFailure> Store::Delete(const std::string& zoneID, const std::string& recordID) {
    std::lock_guard lock(mutex_);
    Zone* zone = findZone(zones_, zoneID);
    if (zone == nullptr) return NoZone(zoneID, "/dns_records/" + recordID);
    auto it =
        std::find_if(zone->records.begin(), zone->records.end(), [&](const Record& r) { return r.id == recordID; });
    if (it == zone->records.end()) return NoRecord();
    zone->records.erase(it);
    return std::nullopt;
}

}  // namespace sandbox
