// The texts of the failure and error lines the queries and the dialog print.
// Every text that came from the server is printed escaped
// (cloudflare::Printable), so an answer can neither drive the terminal nor
// forge lines of its own.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cloudflare/client.hpp"
#include "cloudflare/records.hpp"

namespace panel {

// Marks the one-line dump of a zone entry.
inline constexpr std::string_view recordDumpLabel = "getZones() entry =";

// "getZones() sending the request failed: <error>"
std::string failureLine(std::string_view query, const cloudflare::Failure& f);

// "getZones() the API answered with errors: 9103 Unknown X-Auth-Key or X-Auth-Email;
// 6003 Invalid request headers (6103 Invalid format for X-Auth-Key header)":
// each error's "error_chain" in brackets after it.
std::string apiErrorLine(std::string_view query, const std::vector<cloudflare::APIError>& errors);

// The line of a refused query (QueryResult::Refused): its errors as
// apiErrorLine, then the status when outside 2xx and the page after the
// first, "(HTTP status 403)", "(HTTP status 429, page 3)"; without errors
// "getZones() the API answered with HTTP status 403 and no errors", "... the
// API answered success false and no errors", "... the API answered without
// \"success\": true".
std::string refusalLine(std::string_view query, const cloudflare::QueryResult& r);

// The one line a query that gave no records prints (failureLine or
// refusalLine), or none when it has its records.
std::optional<std::string> queryProblem(std::string_view query, const cloudflare::QueryResult& r);

// The building failure when CF_API_ENDPOINT was refused.
std::string noEndpointLine(std::string_view query);

// s as printed: cloudflare::Printable, escapes instead of control characters.
std::string oneLine(std::string_view s);

}  // namespace panel
