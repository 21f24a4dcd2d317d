// The one-line JSON body of a record creation request.
#pragma once

#include <cstdint>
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

}  // namespace cloudflare
