/*
 * Builds the JSON text of a record by appending to one string. The overload with separate
 * arguments packs them into a RecordFields and calls the other, so the layout is decided in one
 * place, and appendBodyString quotes each text value.
 */
#include "cloudflare/body.hpp"

#include "cloudflare/json_escape.hpp"
#include "cloudflare/utf8.hpp"

namespace cloudflare {
namespace {

// Only what JSON requires is escaped, so ordinary values read as typed.
void appendBodyString(std::string& out, std::string_view s) {
    out += '"';
    for (std::size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            std::size_t n = utf8::ValidSequence(s, i);
            // Skipping one byte, not the rest, keeps valid text after a bad byte: 'a', 0xFF, 'b'
            // gives a, U+FFFD, b.
            if (n == 0) {
                out += "\xEF\xBF\xBD";
                ++i;
            } else {
                out.append(s, i, n);
                i += n;
            }
            continue;
        }
        ++i;
        if (c < 0x20 || c == '"' || c == '\\') {
            appendJsonEscape(out, c);
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}

}  // namespace

std::string RequestBody(std::string_view content, std::string_view name, std::string_view type, std::int64_t ttl,
                        bool proxied) {
    // The empty braces leave priority unset, while proxied is set even when false.
    return RequestBody(RecordFields{std::string(content), std::string(name), std::string(type), ttl, proxied, {}});
}

std::string RequestBody(const RecordFields& f) {
    std::string out;
    // A size hint only: escapes and replacements can outgrow it, and the string then reallocates.
    out.reserve(f.content.size() + f.name.size() + f.type.size() + 160);
    out += "{\"content\": ";
    appendBodyString(out, f.content);
    out += ", \"name\": ";
    appendBodyString(out, f.name);
    out += ", \"type\": ";
    appendBodyString(out, f.type);
    out += ", \"ttl\": ";
    out += std::to_string(f.ttl);
    if (f.priority) {
        out += ", \"priority\": ";
        out += std::to_string(*f.priority);
    }
    // Tests presence, not value, so a set false is still written.
    if (f.proxied) {
        out += ", \"proxied\": ";
        out += *f.proxied ? "true" : "false";
    }
    out += ", \"comment\": ";
    appendBodyString(out, RecordComment);
    out += '}';
    return out;
}

}  // namespace cloudflare
