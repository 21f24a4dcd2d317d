// The zone list and record list queries: they print every line of their
// progress, fill the zone map and the zone drop-down, and hand the decoded
// answer to the caller. The requests themselves are the API layer's.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cloudflare/records.hpp"
#include "gui/examples/cloudflare/zones.hpp"

namespace panel {

// The account's zones (every page): each becomes a zone map record with
// these credentials and a drop-down entry. None when a step failed.
std::optional<cloudflare::DNSRecords> getZones(std::string_view auth, std::string_view email);

// The records of c's zone (every page). None when a step failed or the API
// answered with errors; then *why (when given) is the line printed for it.
std::optional<cloudflare::DNSRecords> getZonefile(const configT& c, std::string* why = nullptr);

}  // namespace panel
