/*
 * Turns the API's answer to a create, update or delete into a line for the user, and into a record
 * the dialog can keep. Both public functions go through read(), which parses the body into an
 * Answer: the success flag, the joined errors and whatever "result" holds. outcomeLine falls back
 * to the sent values where the answer is silent, while answeredRecord passes no sent values and
 * insists on a record id. For both, success needs a 2xx status, "success": true and no errors, so
 * the rule has to be changed in both places together.
 */
#include "gui/examples/cloudflare/outcome.hpp"

#include <cmath>
#include <optional>
#include <vector>

#include "cloudflare/json_tree.hpp"
#include "cloudflare/utf8.hpp"
#include "gui/examples/cloudflare/report.hpp"

namespace panel {

namespace {

namespace jt = cloudflare::jsontree;

// Gives null for a value that is not an object as well as for a missing key, so callers can look
// into an answer of unexpected shape without checking first. With a repeated key the first one
// wins. The pointer leads into t and is valid while t is unchanged.
const jt::Value* member(const jt::Tree& t, const jt::Value& object, std::string_view key) {
    if (object.kind != jt::Kind::Object) {
        return nullptr;
    }
    for (std::uint32_t i = 0; i < object.count; ++i) {
        const jt::Member& m = t.members[object.start + i];
        if (t.text(m.keyStart, m.keyLength) == key) {
            return &m.value;
        }
    }
    return nullptr;
}

// Returns a copy, so the text outlives the tree, which is local to read(). A value of another
// kind, such as null or a number, gives the fallback just as a missing one does.
std::string text(const jt::Tree& t, const jt::Value* v, std::string fallback) {
    if (v == nullptr || v->kind != jt::Kind::String) {
        return fallback;
    }
    return std::string(t.text(v->start, v->count));
}

struct Answer {
    bool success = false;
    std::string errors;  // "code message; code message"
    SentRecord record;
    cloudflare::RecordEntry entry;  // "result" as far as it is there
};

// None means the body is not JSON. JSON of any other shape still gives an Answer, with success
// false unless the body says true.
std::optional<Answer> read(std::string_view body, const SentRecord& sent) {
    const std::string valid = cloudflare::utf8::ReplaceInvalid(body);
    jt::Tree t;
    if (!jt::Read(valid, t).empty()) {
        return std::nullopt;
    }
    Answer a;
    const jt::Value* success = member(t, t.root, "success");
    // Only the literal true counts; the string "true" or the number 1 leaves success false.
    a.success = success != nullptr && success->kind == jt::Kind::True;
    if (const jt::Value* errors = member(t, t.root, "errors");
        errors != nullptr && errors->kind == jt::Kind::Array) {
        for (std::uint32_t i = 0; i < errors->count; ++i) {
            // Array elements are stored in the same members table as object members, with the
            // element in value.
            const jt::Value& e = t.members[errors->start + i].value;
            std::string one;
            if (const jt::Value* code = member(t, e, "code");
                code != nullptr && code->kind == jt::Kind::Number) {
                // Either part may be missing: code 1004 with message "bad name", then an error
                // with just the message "try later", gives "1004 bad name; try later". An error
                // with neither adds nothing, not even a separator.
                one = std::to_string(static_cast<long long>(std::llround(code->number)));
            }
            const std::string message = text(t, member(t, e, "message"), "");
            if (!message.empty()) {
                one += one.empty() ? message : " " + message;
            }
            if (!one.empty()) {
                a.errors += a.errors.empty() ? one : "; " + one;
            }
        }
    }
    const jt::Value* result = member(t, t.root, "result");
    // The fallback works field by field: an answer with a name but no content shows the server's
    // name beside the sent content.
    a.record.type = text(t, result == nullptr ? nullptr : member(t, *result, "type"), sent.type);
    a.record.name = text(t, result == nullptr ? nullptr : member(t, *result, "name"), sent.name);
    a.record.content = text(t, result == nullptr ? nullptr : member(t, *result, "content"), sent.content);
    if (result != nullptr && result->kind == jt::Kind::Object) {
        a.entry.ID = text(t, member(t, *result, "id"), "");
        a.entry.Type = a.record.type;
        a.entry.Name = a.record.name;
        a.entry.Content = a.record.content;
        const jt::Value* proxied = member(t, *result, "proxied");
        a.entry.Proxied = proxied != nullptr && proxied->kind == jt::Kind::True;
        const jt::Value* proxiable = member(t, *result, "proxiable");
        a.entry.Proxiable = proxiable != nullptr && proxiable->kind == jt::Kind::True;
        if (const jt::Value* ttl = member(t, *result, "ttl");
            ttl != nullptr && ttl->kind == jt::Kind::Number) {
            a.entry.TTL = static_cast<std::int64_t>(std::llround(ttl->number));
        }
        // A priority is taken when it is a whole number that fits 16 bits: 10 is stored, while
        // 10.5, -1 and 65536 leave the field untouched. Without the range check the cast could not
        // represent the value.
        if (const jt::Value* priority = member(t, *result, "priority");
            priority != nullptr && priority->kind == jt::Kind::Number && priority->number >= 0 &&
            priority->number <= UINT16_MAX && std::trunc(priority->number) == priority->number) {
            a.entry.Priority = static_cast<std::uint16_t>(priority->number);
        }
    }
    return a;
}

}  // namespace

// Checks run from the least answer to the most: no response, a body that is not JSON, a refusal,
// then success. Each later step relies on what the earlier ones ruled out.
std::string outcomeLine(RecordAction action, const cloudflare::PostResult& r, const SentRecord& sent) {
    if (r.failure) {
        const std::string_view head =
            r.failure->step == cloudflare::Step::Building ? "Not sent: " : "No answer: ";
        return std::string(head) + oneLine(r.failure->Error);
    }
    const bool ok2xx = r.Status >= 200 && r.Status < 300;
    const std::optional<Answer> a = read(r.Body ? *r.Body : std::string(), sent);
    if (!a) {
        return "Refused: HTTP " + std::to_string(r.Status) + " with an answer that is not JSON";
    }
    // Any one of the three makes it a refusal: HTTP 200 with "success": true and a listed error
    // still reads "Refused: " and that error.
    if (!a->success || !ok2xx || !a->errors.empty()) {
        if (!a->errors.empty()) {
            return "Refused: " + oneLine(a->errors);
        }
        return "Refused: HTTP " + std::to_string(r.Status);
    }
    switch (action) {
        case RecordAction::Create:
            return oneLine("Created " + a->record.type + " " + a->record.name + " \u2192 " +
                           a->record.content);
        case RecordAction::Update:
            return oneLine("Updated " + a->record.type + " " + a->record.name + " \u2192 " +
                           a->record.content);
        case RecordAction::Delete:
            break;
    }
    // Uses the sent values alone, since the answer to a delete need not describe the record.
    return oneLine("Deleted " + sent.type + " " + sent.name);
}

std::optional<cloudflare::RecordEntry> answeredRecord(const cloudflare::PostResult& r) {
    if (r.failure || !r.Body || r.Status < 200 || r.Status >= 300) {
        return std::nullopt;
    }
    // Nothing is passed as sent, so a field the server left out stays empty here and is not filled
    // with a guess.
    const std::optional<Answer> a = read(*r.Body, {});
    if (!a || !a->success || !a->errors.empty() || a->entry.ID.empty()) {
        return std::nullopt;
    }
    return a->entry;
}

}  // namespace panel
