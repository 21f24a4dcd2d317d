// The one-line JSON body of a record creation request.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cloudflare {

// The comment every record created by the panel carries.
inline constexpr std::string_view RecordComment = "BREL DNS Control Panel";

// {"content": C, "name": N, "type": T, "ttl": 3600, "proxied": false, "comment": "BREL DNS Control Panel"}
// Members in that order, ": " after each key, ", " between members, no space
// inside the braces. Texts are JSON strings with '"', '\\' and control
// characters escaped (\n \r \t \b \f short, others \u00XX); other characters
// pass unchanged, except invalid UTF-8 bytes, which become U+FFFD so the body
// is always valid JSON. ttl and proxied are written without quotes.
std::string RequestBody(std::string_view content, std::string_view name, std::string_view type, std::int64_t ttl,
                        bool proxied);

// The fields of a record as the zone tab's dialog sends it. The API refuses
// "proxied" for types that cannot be proxied and wants "priority" for MX, so
// each is written only when set.
struct RecordFields {
    std::string content;
    std::string name;
    std::string type;
    std::int64_t ttl = 1;                  // 1 is the API's "automatic"
    std::optional<bool> proxied;           // none: the member is left out
    std::optional<std::int64_t> priority;  // none: the member is left out
};

// The same one-line form: content, name, type, ttl, then priority and
// proxied when set, then the comment. With proxied set and no priority this
// is byte for byte the text above.
std::string RequestBody(const RecordFields& f);

}  // namespace cloudflare
