/*
 * Turns zones, records and errors into the JSON text of an answer, and a request's JSON body into
 * a RecordInput. The writers append to a string the caller owns and do not clear it, so a list can
 * be built in one buffer. Fixed members are pasted in as literals, so whoever edits one must keep
 * its quotes, commas and braces balanced by hand. Reading goes through simdjson, whose get calls
 * return an error code: a true result means failure.
 */
#include "answers.hpp"

#include <simdjson.h>

#include "cloudflare/json.hpp"
#include "rules.hpp"
#include "store.hpp"

namespace sandbox {
namespace {

// Adds the surrounding quotes as well as the escapes, so callers write none around the value.
void str(std::string& out, std::string_view s) { cloudflare::AppendJSONString(out, s); }

// Calls itself for an error's chain. An empty chain is left out rather than written as [], which
// also ends the recursion: one error with code 9207 and no chain gives
// [{"code":9207,"message":"..."}].
void writeErrors(std::string& out, const std::vector<APIError>& errors) {
    out += '[';
    for (std::size_t i = 0; i < errors.size(); ++i) {
        if (i > 0) out += ',';
        out += "{\"code\":" + std::to_string(errors[i].code) + ",\"message\":";
        str(out, errors[i].message);
        if (!errors[i].chain.empty()) {
            out += ",\"error_chain\":";
            writeErrors(out, errors[i].chain);
        }
        out += '}';
    }
    out += ']';
}

// A number member of "data" as text, or nothing when it is not an integer.
std::optional<std::string> numberText(simdjson::dom::element v) {
    std::int64_t i = 0;
    // Integers come first, so 10 gives "10". A fraction such as 1.5 fails here and passes the
    // double test below, where d serves as a type check and the text is taken from the element
    // itself. Strings, booleans and null fail both and give nothing.
    if (!v.get(i)) return std::to_string(i);
    double d = 0;
    if (!v.get(d)) {
        std::string text = simdjson::to_string(v);
        return text;
    }
    return std::nullopt;
}

}  // namespace

std::string ErrorBody(const std::vector<APIError>& errors) {
    std::string out = "{\"success\":false,\"errors\":";
    writeErrors(out, errors);
    out += ",\"messages\":[],\"result\":null}";
    return out;
}

void WriteZone(std::string& out, const Zone& z) {
    out += "{\"id\":";
    str(out, z.id);
    out += ",\"name\":";
    str(out, z.name);
    out += ",\"status\":";
    str(out, z.status);
    out +=
        ",\"paused\":false,\"type\":\"full\",\"development_mode\":0,"
        "\"name_servers\":[\"ada.ns.example.com\",\"bob.ns.example.com\"],"
        "\"original_name_servers\":null,\"original_registrar\":null,\"original_dnshost\":null,"
        "\"vanity_name_servers\":[],"
        "\"created_on\":\"2024-01-02T03:04:05.000000Z\",\"modified_on\":\"2024-01-02T03:04:05.000000Z\","
        "\"activated_on\":\"2024-01-02T03:04:05.000000Z\","
        "\"meta\":{\"step\":2,\"custom_certificate_quota\":0,\"page_rule_quota\":3,\"phishing_detected\":false},"
        "\"owner\":{\"id\":null,\"type\":\"user\",\"email\":null},"
        "\"account\":{\"id\":\"";
    // Pasted between literal quotes without escaping, so this relies on HexID returning characters
    // that need none.
    out += HexID("account");
    out +=
        "\",\"name\":\"Sandbox account\"},\"tenant\":{\"id\":null,\"name\":null},"
        "\"tenant_unit\":{\"id\":null},\"permissions\":[\"#zone:read\",\"#dns_records:edit\"],"
        "\"plan\":{\"id\":\"0feeeeeeeeeeeeeeeeeeeeeeeeeeeeee\",\"name\":\"Free Website\",\"price\":0,"
        "\"currency\":\"USD\",\"frequency\":\"\",\"is_subscribed\":false,\"can_subscribe\":false,"
        "\"legacy_id\":\"free\",\"legacy_discount\":false,\"externally_managed\":false}}";
}

// The zone supplies just zone_id and zone_name. Priority, data and the two extra modification
// times are left out when unset, whereas an empty comment is still written, as null.
void WriteRecord(std::string& out, const Zone& z, const Record& r) {
    out += "{\"id\":";
    str(out, r.id);
    out += ",\"zone_id\":";
    str(out, z.id);
    out += ",\"zone_name\":";
    str(out, z.name);
    out += ",\"name\":";
    str(out, r.name);
    out += ",\"type\":";
    str(out, r.type);
    out += ",\"content\":";
    str(out, r.content);
    if (r.priority) out += ",\"priority\":" + std::to_string(*r.priority);
    if (!r.data.empty()) {
        out += ",\"data\":{";
        for (std::size_t i = 0; i < r.data.size(); ++i) {
            if (i > 0) out += ',';
            str(out, r.data[i].key);
            out += ':';
            // Number text goes out without quotes, so a data member sent as 10 is answered as 10
            // and one sent as "10" stays a string.
            if (r.data[i].number) {
                out += r.data[i].text;
            } else {
                str(out, r.data[i].text);
            }
        }
        out += '}';
    }
    out += std::string(",\"proxiable\":") + (ProxiableType(r.type) ? "true" : "false");
    out += std::string(",\"proxied\":") + (r.proxied ? "true" : "false");
    out += ",\"ttl\":" + std::to_string(r.ttl);
    out +=
        ",\"locked\":false,\"settings\":{},\"meta\":{\"auto_added\":false,\"managed_by_apps\":false,"
        "\"managed_by_argo_tunnel\":false,\"source\":\"primary\"},\"comment\":";
    if (r.comment.empty()) {
        out += "null";
    } else {
        str(out, r.comment);
    }
    out += ",\"tags\":[";
    for (std::size_t i = 0; i < r.tags.size(); ++i) {
        if (i > 0) out += ',';
        str(out, r.tags[i]);
    }
    out += "],\"created_on\":";
    str(out, r.createdOn);
    out += ",\"modified_on\":";
    // A record without a modification time answers its creation time, so modified_on is present in
    // each record.
    str(out, r.modifiedOn.empty() ? r.createdOn : r.modifiedOn);
    if (!r.commentModifiedOn.empty()) {
        out += ",\"comment_modified_on\":";
        str(out, r.commentModifiedOn);
    }
    if (!r.tagsModifiedOn.empty()) {
        out += ",\"tags_modified_on\":";
        str(out, r.tagsModifiedOn);
    }
    out += '}';
}

// Returns nothing on success and the reason on failure. Members are taken in body order, so the
// first bad one decides the message and the earlier ones are already in out: a caller must drop
// out after a failure. If a key occurs twice, the later value wins.
std::optional<std::string> ParseRecordInput(const std::string& body, RecordInput& out) {
    // Elements and string views taken from the document point into this parser's memory, so
    // everything kept in out is copied into its own std::string.
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    if (parser.parse(body).get(root)) return std::string("Request body is invalid JSON.");
    simdjson::dom::object object;
    if (root.get(object)) return std::string("Request body must be an object.");
    for (auto field : object) {
        std::string_view key = field.key;
        auto value = field.value;
        std::string_view text;
        if (key == "type" || key == "name" || key == "content" || key == "comment") {
            // Null counts as not sent, except for the comment, where it becomes an empty string:
            // {"comment":null} sets an empty comment, {"name":null} sets nothing.
            if (value.is_null()) {
                if (key == "comment") out.comment = std::string();
                continue;
            }
            if (value.get(text)) return "\"" + std::string(key) + "\" must be a string.";
            std::optional<std::string>& slot = key == "type"      ? out.type
                                               : key == "name"    ? out.name
                                               : key == "content" ? out.content
                                                                  : out.comment;
            slot = std::string(text);
        } else if (key == "proxied") {
            if (value.is_null()) continue;
            bool b = false;
            if (value.get(b)) return std::string("\"proxied\" must be a boolean.");
            out.proxied = b;
        } else if (key == "ttl" || key == "priority") {
            if (value.is_null()) continue;
            std::int64_t n = 0;
            // The JSON value must itself be an integer: 300 passes, "300" and 300.5 are refused.
            // The range is not checked here, so 0 or -5 reaches the store as sent.
            if (value.get(n)) return "\"" + std::string(key) + "\" must be an integer.";
            (key == "ttl" ? out.ttl : out.priority) = n;
        } else if (key == "data") {
            if (value.is_null()) continue;
            simdjson::dom::object data;
            if (value.get(data)) return std::string("\"data\" must be an object.");
            // Collected aside and moved into out once every member has passed, so out.data never
            // holds half an object. An empty object still sets it, to an empty list.
            std::vector<DataField> fields;
            for (auto member : data) {
                DataField f;
                f.key = std::string(member.key);
                if (!member.value.get(text)) {
                    f.text = std::string(text);
                } else if (auto n = numberText(member.value)) {
                    f.text = *n;
                    f.number = true;
                } else {
                    // Reached by null, booleans, lists and nested objects.
                    return "\"data." + f.key + "\" must be a string or a number.";
                }
                fields.push_back(std::move(f));
            }
            out.data = std::move(fields);
        } else if (key == "tags") {
            if (value.is_null()) continue;
            simdjson::dom::array tags;
            if (value.get(tags)) return std::string("\"tags\" must be a list of strings.");
            std::vector<std::string> list;
            for (auto tag : tags) {
                if (tag.get(text)) return std::string("\"tags\" must be a list of strings.");
                list.emplace_back(text);
            }
            // An empty list sets tags to no tags, which differs from null or a missing member,
            // where out.tags stays unset.
            out.tags = std::move(list);
        }
    }
    return std::nullopt;
}

}  // namespace sandbox
