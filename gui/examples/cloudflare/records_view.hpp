// A zone's records in a tab of their own: one grid row per record.
#pragma once

#include <memory>

#include "gui/examples/cloudflare/zones.hpp"

namespace panel {

// Adds a tab named after c's domain to the main window, queries the zone's
// records and fills the grid. A failed query leaves the header row alone and
// says why in the tab's status label; "New record" opens the dialog for it.
void loadDNS(const std::shared_ptr<const configT>& c);

// What a record's TTL cell shows: "Auto" for 1, else the number.
std::string ttlText(std::int64_t ttl);

}  // namespace panel
