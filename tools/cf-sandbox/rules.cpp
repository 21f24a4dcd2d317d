/*
 * Checks a submitted DNS record and brings it into the form the store keeps. BuildRecord goes
 * through type, name, content, priority, proxying, TTL, comment and tags in that order, and the
 * first broken rule is the answer. Types listed in dataTypes get their content assembled from data
 * by fromData; the others supply it as text. CheckConflicts then compares the result with the
 * zone's records by plain equality of names, so it needs a record that BuildRecord has already
 * normalised. An empty optional means accepted throughout.
 */
#include "rules.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

namespace sandbox {
namespace {

// Matched exactly, so "a" is not a known type. A type with no entry in dataTypes, such as
// OPENPGPKEY, takes its content as text.
constexpr std::array<std::string_view, 21> knownTypes = {
    "A",  "AAAA",       "CAA", "CERT",   "CNAME", "DNSKEY", "DS",   "HTTPS", "LOC", "MX", "NAPTR",
    "NS", "OPENPGPKEY", "PTR", "SMIMEA", "SRV",   "SSHFP",  "SVCB", "TLSA",  "TXT", "URI"};

constexpr std::size_t maxTXT = 2048;     // characters of one TXT record's content
constexpr std::size_t maxComment = 100;  // the free plan's limit

// Sixteen bytes hold either family: IPv4 fills 4 of them, IPv6 all. Only a result of 1 means the
// whole text is an address.
bool isAddress(int family, const std::string& text) {
    unsigned char address[16];
    return inet_pton(family, text.c_str(), address) == 1;
}

// A host name as a record's content: labels of letters, digits, '-' and '_',
// 1 to 63 characters each, 253 in all; a trailing dot allowed.
bool isHostName(std::string_view s) {
    // Drops one dot only: "a.." still ends in a dot and fails at the last line, and "." becomes
    // empty and fails at the next.
    if (!s.empty() && s.back() == '.') s.remove_suffix(1);
    if (s.empty() || s.size() > 253) return false;
    std::size_t label = 0;
    for (char c : s) {
        if (c == '.') {
            // No characters since the last dot means a leading dot or two dots in a row.
            if (label == 0) return false;
            label = 0;
            continue;
        }
        bool ok = std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_';
        // The count goes up only for an allowed character, and the 64th of a label is refused.
        if (!ok || ++label > 63) return false;
    }
    return label > 0;
}

// A record name: a host name whose first label may be the wildcard "*".
bool isRecordName(std::string_view s) {
    if (s == "*") return true;
    if (s.starts_with("*.")) s.remove_prefix(2);
    return isHostName(s);
}

std::string withoutDot(std::string s) {
    // A lone "." is kept, since it is a target in its own right.
    if (s.size() > 1 && s.back() == '.') s.pop_back();
    return s;
}

// How a member of "data" is checked and written into the content.
enum class Kind {
    U8,      // 0 to 255
    U16,     // 0 to 65535
    Number,  // any number
    Text,    // a string
    Host,    // a host name (or "." where the type allows it)
    Quoted,  // a string written in quotes in the content
};

struct Member {
    std::string_view key;
    Kind kind;
};

struct DataType {
    std::string_view type;
    std::vector<Member> members;  // in content order; every one required
};

// Built on the first call and never changed, so the pointers dataType hands out stay valid for the
// whole run. The order of the members is the order of the values in the content.
const std::vector<DataType>& dataTypes() {
    static const std::vector<DataType> types = {
        {"SRV", {{"priority", Kind::U16}, {"weight", Kind::U16}, {"port", Kind::U16}, {"target", Kind::Host}}},
        {"CAA", {{"flags", Kind::U8}, {"tag", Kind::Text}, {"value", Kind::Quoted}}},
        {"SSHFP", {{"algorithm", Kind::U8}, {"type", Kind::U8}, {"fingerprint", Kind::Text}}},
        {"TLSA",
         {{"usage", Kind::U8}, {"selector", Kind::U8}, {"matching_type", Kind::U8}, {"certificate", Kind::Text}}},
        {"SMIMEA",
         {{"usage", Kind::U8}, {"selector", Kind::U8}, {"matching_type", Kind::U8}, {"certificate", Kind::Text}}},
        {"DS", {{"key_tag", Kind::U16}, {"algorithm", Kind::U8}, {"digest_type", Kind::U8}, {"digest", Kind::Text}}},
        {"DNSKEY", {{"flags", Kind::U16}, {"protocol", Kind::U8}, {"algorithm", Kind::U8}, {"public_key", Kind::Text}}},
        {"CERT", {{"type", Kind::U16}, {"key_tag", Kind::U16}, {"algorithm", Kind::U8}, {"certificate", Kind::Text}}},
        {"URI", {{"weight", Kind::U16}, {"target", Kind::Quoted}}},
        {"NAPTR",
         {{"order", Kind::U16},
          {"preference", Kind::U16},
          {"flags", Kind::Quoted},
          {"service", Kind::Quoted},
          {"regex", Kind::Quoted},
          {"replacement", Kind::Host}}},
        {"HTTPS", {{"priority", Kind::U16}, {"target", Kind::Host}, {"value", Kind::Text}}},
        {"SVCB", {{"priority", Kind::U16}, {"target", Kind::Host}, {"value", Kind::Text}}},
        {"LOC",
         {{"lat_degrees", Kind::Number},
          {"lat_minutes", Kind::Number},
          {"lat_seconds", Kind::Number},
          {"lat_direction", Kind::Text},
          {"long_degrees", Kind::Number},
          {"long_minutes", Kind::Number},
          {"long_seconds", Kind::Number},
          {"long_direction", Kind::Text},
          {"altitude", Kind::Number},
          {"size", Kind::Number},
          {"precision_horz", Kind::Number},
          {"precision_vert", Kind::Number}}},
    };
    return types;
}

// Null means the type's content arrives as text and not as data.
const DataType* dataType(std::string_view type) {
    for (const DataType& t : dataTypes()) {
        if (t.type == type) return &t;
    }
    return nullptr;
}

// The whole text must be one integer that fits: "", "+5", "10.0" and "1e2" all give nothing, and
// so does a value that overflows.
std::optional<std::int64_t> integer(const std::string& text) {
    std::int64_t n = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return n;
}

// Checks data against its type's members and writes the content the API
// makes of it; SRV's priority goes to the record's own field too.
std::optional<APIFailure> fromData(const DataType& spec, const std::vector<DataField>& data, Record& out) {
    std::vector<DataField> kept;
    std::string content;
    for (const Member& m : spec.members) {
        // The first member with the key counts if it is repeated. Members the type does not list
        // are never looked up, so they are dropped from the stored data.
        auto it = std::find_if(data.begin(), data.end(), [&](const DataField& f) { return f.key == m.key; });
        std::string key(m.key);
        if (it == data.end()) return Invalid("data." + key + " is a required field");
        bool numeric = m.kind == Kind::U8 || m.kind == Kind::U16 || m.kind == Kind::Number;
        // Compares the kind of value sent, not its look: a port given as the string "5060" is
        // refused.
        if (numeric != it->number) {
            return Invalid("data." + key + " must be a " + (numeric ? "number" : "string"));
        }
        // Kind::Number skips the range check, so fractions and negative values pass and are
        // written as they came.
        if (m.kind == Kind::U8 || m.kind == Kind::U16) {
            auto n = integer(it->text);
            std::int64_t top = m.kind == Kind::U8 ? 255 : 65535;
            if (!n || *n < 0 || *n > top) {
                return Invalid("data." + key + " must be an integer from 0 to " + std::to_string(top));
            }
        }
        // "." is let through for every Host member, as isHostName alone would refuse it.
        if (m.kind == Kind::Host && it->text != "." && !isHostName(it->text)) {
            return Invalid("data." + key + " must be a valid hostname");
        }
        if (m.kind == Kind::Text && it->text.empty()) return Invalid("data." + key + " is a required field");
        if (spec.type == "CAA" && m.key == "tag" && it->text != "issue" && it->text != "issuewild" &&
            it->text != "iodef") {
            return Invalid("data.tag must be one of issue, issuewild or iodef");
        }
        if (spec.type == "SRV" && m.key == "priority") {
            // Already checked as an integer from 0 to 65535 above, so the optional holds a value.
            // Priority 10, weight 5, port 5060 and target "sip.example.com." give priority 10 and
            // the content "5 5060 sip.example.com".
            out.priority = integer(it->text);
            kept.push_back(*it);
            continue;  // not part of SRV's content
        }
        if (!content.empty()) content += ' ';
        if (m.kind == Kind::Quoted) {
            content += "\"" + it->text + "\"";
        } else {
            content += m.kind == Kind::Host ? withoutDot(it->text) : it->text;
        }
        kept.push_back(*it);
    }
    out.content = content;
    out.data = std::move(kept);
    return std::nullopt;
}

// CNAME is left out because it is refused with an error code of its own; callers that mean both
// test for it separately.
bool hostType(std::string_view type) { return type == "NS" || type == "MX" || type == "PTR"; }

}  // namespace

bool EqualFold(std::string_view a, std::string_view b) {
    // Sizes are compared first because this form of std::equal reads as many characters from b as
    // a has. The casts keep negative char values away from tolower, where they are undefined.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string Lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool ProxiableType(std::string_view type) { return type == "A" || type == "AAAA" || type == "CNAME"; }

bool KnownType(std::string_view type) {
    return std::find(knownTypes.begin(), knownTypes.end(), type) != knownTypes.end();
}

std::string NormaliseName(std::string_view name, std::string_view zone) {
    std::string n = Lower(name);
    std::string z = Lower(zone);
    bool absolute = n.size() > 1 && n.back() == '.';
    if (absolute) n.pop_back();
    if (n == "@" || n == z) return z;
    // The leading dot makes the match stop at a label: "badexample.com" does not count as inside
    // example.com.
    std::string suffix = "." + z;
    if (n.size() > suffix.size() && n.ends_with(suffix)) return n;
    if (absolute) return {};
    return n + suffix;
}

std::optional<APIFailure> BuildRecord(const Zone& zone, const RecordInput& in, Record& out) {
    if (!in.type || in.type->empty()) return Failure(400, 9020, "DNS record type is required.");
    const std::string& type = *in.type;
    if (!KnownType(type)) return Failure(400, 9020, "Invalid DNS record type.");
    if (!in.name || in.name->empty()) return Failure(400, 9009, "DNS record name is required.");
    std::string name = NormaliseName(*in.name, zone.name);
    if (name.empty()) return Invalid("name " + *in.name + " is not in the zone " + zone.name);
    std::string relative = name == zone.name ? "" : name.substr(0, name.size() - zone.name.size() - 1);
    if (!relative.empty() && !isRecordName(relative)) return Failure(400, 9000, "DNS name is invalid.");
    // The check above covered the relative part alone; this one limits the name with the zone's
    // added.
    if (name.size() > 253) return Failure(400, 9000, "DNS name is invalid.");

    // Built apart from out, so a refusal at any step leaves the caller's record as it was.
    Record r;
    r.type = type;
    r.name = name;
    if (const DataType* spec = dataType(type); spec != nullptr) {
        if (!in.data) return Invalid("data is a required field");
        if (auto bad = fromData(*spec, *in.data, r)) return bad;
    } else {
        if (!in.content || in.content->empty()) return Failure(400, 9008, "DNS record content is required.");
        r.content = *in.content;
    }
    if (type == "A" && !isAddress(AF_INET, r.content)) {
        return Failure(400, 9005, "Content for A record must be a valid IPv4 address.");
    }
    // The rewriting turns "2001:DB8:0:0:0:0:0:1" into "2001:db8::1", which also lets
    // CheckConflicts see two spellings of one address as identical.
    if (type == "AAAA") {
        unsigned char address[16];
        char text[INET6_ADDRSTRLEN];
        if (inet_pton(AF_INET6, r.content.c_str(), address) != 1) {
            return Failure(400, 9006, "Content for AAAA record must be a valid IPv6 address.");
        }
        // Stored in its short form, as the API gives it back.
        r.content = inet_ntop(AF_INET6, address, text, sizeof text);
    }
    if (type == "CNAME") {
        // An IPv4 address passes as a host name, its labels being digits, so it has to be ruled
        // out separately.
        if (!isHostName(r.content) || isAddress(AF_INET, r.content)) {
            return Failure(400, 9007, "Content for CNAME record is invalid.");
        }
        r.content = withoutDot(r.content);
    }
    if (hostType(type)) {
        if (!isHostName(r.content) || isAddress(AF_INET, r.content)) {
            return Invalid("content must be a valid hostname for a " + type + " record");
        }
        r.content = withoutDot(r.content);
    }
    if (type == "TXT" && r.content.size() > maxTXT) {
        return Invalid("content of a TXT record must be at most " + std::to_string(maxTXT) + " characters");
    }
    // URI's priority comes from the record's own field, as its data has no such member; SRV's was
    // set by fromData.
    if (type == "MX" || type == "URI") {
        if (!in.priority) return Invalid("priority is a required field");
        if (*in.priority < 0 || *in.priority > 65535) return Invalid("priority must be an integer from 0 to 65535");
        r.priority = in.priority;
    }
    r.proxied = in.proxied.value_or(false);
    if (r.proxied && !ProxiableType(type)) return Failure(400, 9004, "This record type cannot be proxied.");
    // A missing TTL means 1, Automatic. The range is checked before the proxied case below, so a
    // proxied record with a TTL of 30 is still refused.
    r.ttl = in.ttl.value_or(1);
    if (r.ttl != 1 && (r.ttl < 60 || r.ttl > 86400)) {
        return Failure(400, 9021, "Invalid TTL. Must be between 60 and 86,400 seconds, or 1 for Automatic.");
    }
    // A proxied record's TTL is Cloudflare's: the API takes any valid one and
    // stores Automatic.
    if (r.proxied) r.ttl = 1;
    // A missing comment becomes empty and does not keep the one out had; proxied, ttl and tags
    // fall back to defaults in the same way.
    r.comment = in.comment.value_or("");
    if (r.comment.size() > maxComment) {
        return Invalid("comment must be at most " + std::to_string(maxComment) + " characters");
    }
    if (in.tags) {
        for (const std::string& tag : *in.tags) {
            auto colon = tag.find(':');
            if (tag.empty() || colon == 0) return Invalid("tags must be of the form name:value");
            // Tags that differ only in case count as one and the first spelling stays: "Env:prod"
            // followed by "env:PROD" stores just "Env:prod".
            bool repeated =
                std::any_of(r.tags.begin(), r.tags.end(), [&](const std::string& t) { return EqualFold(t, tag); });
            if (!repeated) r.tags.push_back(tag);
        }
    }
    // Copied field by field because out may be a stored record: assigning all of r would wipe its
    // id.
    out.type = r.type;
    out.name = r.name;
    out.content = r.content;
    out.priority = r.priority;
    out.data = std::move(r.data);
    out.proxied = r.proxied;
    out.ttl = r.ttl;
    out.comment = r.comment;
    out.tags = std::move(r.tags);
    return std::nullopt;
}

// Two passes, so that an identical record anywhere in the zone is reported before a clash of
// types. Adding the same CNAME twice gives 81057, where a single pass would give 81053.
std::optional<APIFailure> CheckConflicts(const Zone& zone, const Record& r, const std::string& self) {
    bool apex = r.name == zone.name;
    for (const Record& o : zone.records) {
        if (o.id == self || o.name != r.name) continue;
        // Host names are compared without regard to case; other content, such as TXT, must match
        // exactly.
        bool sameContent =
            hostType(r.type) || r.type == "CNAME" ? EqualFold(o.content, r.content) : o.content == r.content;
        // Priority is part of the identity: two MX records to one host may stand together with
        // priorities 10 and 20.
        if (o.type == r.type && sameContent && o.priority == r.priority) {
            return Failure(400, 81057, "An identical record already exists.");
        }
    }
    for (const Record& o : zone.records) {
        if (o.id == self || o.name != r.name) continue;
        // Any other record at the name is enough to refuse a CNAME, whatever its type.
        if (r.type == "CNAME") {
            return Failure(400, 81053, "An A, AAAA, or CNAME record with that host already exists.");
        }
        if (o.type == "CNAME") return Failure(400, 81054, "A CNAME record with that host already exists.");
        // Below the apex, NS records share a name only with other NS records. At the apex they may
        // stand beside other types, such as MX.
        if (!apex && r.type == "NS" && o.type != "NS") {
            return Failure(400, 81055, "Records with that host already exist; an NS record cannot join them.");
        }
        if (!apex && r.type != "NS" && o.type == "NS") {
            return Failure(400, 81056, "NS records with that host already exist.");
        }
    }
    return std::nullopt;
}

}  // namespace sandbox
