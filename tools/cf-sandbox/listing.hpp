// The zone and record lists as the API answers them: filtered, ordered and
// paged from the stored zones, which are read in place (the caller holds the
// store's lock).
#pragma once

#include <httplib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "errors.hpp"
#include "store.hpp"

namespace sandbox {

// Page sizes the API takes; a per_page outside them is brought inside.
inline constexpr std::int64_t MinZonesPerPage = 5, MaxZonesPerPage = 50;
inline constexpr std::int64_t MinRecordsPerPage = 1, MaxRecordsPerPage = 5000000;

// GET /zones: name (with an operator prefix such as "contains:"), status,
// account.id, account.name, match, order, direction, page, per_page.
std::optional<APIFailure> ListZones(const std::vector<Zone>& zones, const httplib::Request& req,
                                    std::int64_t defaultPerPage, std::string& out);

// GET /zones/{id}/dns_records: type, name, content, comment (each also with
// .exact, .contains, .startswith, .endswith; comment and tag with .present
// and .absent), tag, tag_match, proxied, search, match, order, direction,
// page, per_page.
std::optional<APIFailure> ListRecords(const Zone& zone, const httplib::Request& req, std::int64_t defaultPerPage,
                                      std::string& out);

}  // namespace sandbox
