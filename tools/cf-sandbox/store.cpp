#include "store.hpp"

#include <arpa/inet.h>
#include <simdjson.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <ctime>

namespace sandbox {
namespace {

bool equalFold(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

const std::vector<std::string>& knownTypes() {
    static const std::vector<std::string> types = {"A",     "AAAA",  "CAA",  "CERT",  "CNAME", "DNSKEY", "DS",
                                                   "HTTPS", "LOC",   "MX",   "NAPTR", "NS",    "PTR",    "SMIMEA",
                                                   "SRV",   "SSHFP", "SVCB", "TLSA",  "TXT",   "URI"};
    return types;
}

bool proxiableType(const std::string& type) { return type == "A" || type == "AAAA" || type == "CNAME"; }

// "www" → "www.example.com", "@" or the zone's name → the zone's name.
std::string fullName(const std::string& name, const std::string& zone) {
    if (name == "@" || equalFold(name, zone)) return zone;
    std::string suffix = "." + zone;
    if (name.size() > suffix.size() && equalFold(name.substr(name.size() - suffix.size()), suffix)) return name;
    return name + suffix;
}

std::atomic<std::uint64_t> counter{1};

}  // namespace

std::string HexID(const std::string& text) {
    // Two FNV-1a passes with different offsets: stable, not secret.
    auto fnv = [&](std::uint64_t h) {
        for (unsigned char c : text) {
            h ^= c;
            h *= 1099511628211ULL;
        }
        return h;
    };
    char buffer[33];
    std::snprintf(buffer, sizeof buffer, "%016llx%016llx",
                  static_cast<unsigned long long>(fnv(14695981039346656037ULL)),
                  static_cast<unsigned long long>(fnv(1469598103934665603ULL)));
    return buffer;
}

std::string Now() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buffer[40];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S.000000Z", &tm);
    return buffer;
}

void Store::LoadSample() {
    std::vector<Zone> zones;
    const std::string created = "2024-01-02T03:04:05.000000Z";
    auto zone = [&](const std::string& name) -> Zone& {
        zones.push_back(Zone{HexID("zone " + name), name, {}});
        return zones.back();
    };
    auto add = [&](Zone& z, const std::string& type, const std::string& name, const std::string& content, bool proxied,
                   std::int64_t ttl) {
        std::string full = fullName(name, z.name);
        z.records.push_back(Record{HexID("record " + z.name + " " + type + " " + full + " " + content), type, full,
                                   content, "", proxied, ttl, created});
    };
    Zone& com = zone("example.com");
    add(com, "A", "@", "192.0.2.1", true, 1);
    add(com, "AAAA", "@", "2001:db8::1", true, 1);
    add(com, "CNAME", "www", "example.com", true, 1);
    add(com, "A", "mail", "192.0.2.25", false, 3600);
    add(com, "MX", "@", "mail.example.com", false, 3600);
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
    std::lock_guard lock(mutex_);
    zones_ = std::move(zones);
}

std::string Store::Load(const std::string& json) {
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    if (auto err = parser.parse(json).get(root); err) return simdjson::error_message(err);
    simdjson::dom::array zones;
    if (root["zones"].get(zones)) return "\"zones\" must be a list";
    std::vector<Zone> loaded;
    for (auto z : zones) {
        Zone zone;
        std::string_view text;
        if (z["name"].get(text)) return "every zone needs a \"name\" text";
        zone.name = text;
        zone.id = z["id"].get(text) ? HexID("zone " + zone.name) : std::string(text);
        simdjson::dom::array records;
        if (!z["records"].get(records)) {
            for (auto r : records) {
                Record rec;
                if (r["type"].get(text)) return "every record needs a \"type\" text";
                rec.type = text;
                if (r["name"].get(text)) return "every record needs a \"name\" text";
                rec.name = fullName(std::string(text), zone.name);
                if (r["content"].get(text)) return "every record needs a \"content\" text";
                rec.content = text;
                if (!r["comment"].get(text)) rec.comment = text;
                bool b = false;
                if (!r["proxied"].get(b)) rec.proxied = b;
                std::int64_t ttl = 0;
                if (!r["ttl"].get(ttl)) rec.ttl = ttl;
                rec.id = r["id"].get(text)
                             ? HexID("record " + zone.name + " " + rec.type + " " + rec.name + " " + rec.content)
                             : std::string(text);
                rec.createdOn = "2024-01-02T03:04:05.000000Z";
                zone.records.push_back(std::move(rec));
            }
        }
        loaded.push_back(std::move(zone));
    }
    std::lock_guard lock(mutex_);
    zones_ = std::move(loaded);
    return {};
}

std::vector<Zone> Store::Zones() const {
    std::lock_guard lock(mutex_);
    return zones_;
}

std::optional<Zone> Store::FindZone(const std::string& id) const {
    std::lock_guard lock(mutex_);
    for (const Zone& z : zones_) {
        if (z.id == id) return z;
    }
    return std::nullopt;
}

std::optional<APIFailure> Store::Create(const std::string& zoneID, const NewRecord& in, Record& created) {
    std::lock_guard lock(mutex_);
    auto zone = std::find_if(zones_.begin(), zones_.end(), [&](const Zone& z) { return z.id == zoneID; });
    if (zone == zones_.end()) {
        return APIFailure{
            404, 7003,
            "Could not route to /zones/" + zoneID + "/dns_records, perhaps your object identifier is invalid?"};
    }
    if (!in.type || in.type->empty()) return APIFailure{400, 9020, "DNS record type is required."};
    const auto& types = knownTypes();
    if (std::find(types.begin(), types.end(), *in.type) == types.end()) {
        return APIFailure{400, 9020, "Invalid DNS record type."};
    }
    if (!in.name || in.name->empty()) return APIFailure{400, 9009, "DNS record name is required."};
    if (!in.content || in.content->empty()) return APIFailure{400, 9008, "DNS record content is required."};
    const std::string& type = *in.type;
    unsigned char address[16];
    if (type == "A" && inet_pton(AF_INET, in.content->c_str(), address) != 1) {
        return APIFailure{400, 9005, "Content for A record must be a valid IPv4 address."};
    }
    if (type == "AAAA" && inet_pton(AF_INET6, in.content->c_str(), address) != 1) {
        return APIFailure{400, 9006, "Content for AAAA record must be a valid IPv6 address."};
    }
    bool proxied = in.proxied.value_or(false);
    if (proxied && !proxiableType(type)) return APIFailure{400, 9004, "This record type cannot be proxied."};
    std::int64_t ttl = in.ttl.value_or(1);
    if (ttl != 1 && (ttl < 60 || ttl > 86400)) {
        return APIFailure{400, 9021, "Invalid TTL. Must be between 60 and 86,400 seconds, or 1 for Automatic."};
    }
    std::string name = fullName(*in.name, zone->name);
    for (const Record& r : zone->records) {
        if (r.type == type && equalFold(r.name, name) && r.content == *in.content) {
            return APIFailure{400, 81057, "An identical record already exists."};
        }
    }
    created = Record{HexID("new " + std::to_string(counter++) + " " + name + " " + Now()),
                     type,
                     name,
                     *in.content,
                     in.comment.value_or(""),
                     proxied,
                     ttl,
                     Now()};
    zone->records.push_back(created);
    return std::nullopt;
}

}  // namespace sandbox
