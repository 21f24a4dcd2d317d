// The texts of the failure and error lines the queries and the dialog print.
#pragma once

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

// "getZones() the API answered with errors: 9103 Unknown X-Auth-Key; 6003 ..."
// Control characters in the server's texts are shown as spaces, so an answer
// cannot forge lines of its own.
std::string apiErrorLine(std::string_view query, const std::vector<cloudflare::APIError>& errors);

// The building failure when CF_API_ENDPOINT was refused.
std::string noEndpointLine(std::string_view query);

// s with every control character replaced by a space.
std::string oneLine(std::string_view s);

}  // namespace panel
