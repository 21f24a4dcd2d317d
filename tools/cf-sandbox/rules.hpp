// The DNS rules a record must meet before the API stores it: required fields,
// content per type, TTL, proxying, names inside the zone, and the records a
// name may hold together.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "errors.hpp"
#include "store.hpp"

namespace sandbox {

// The name as stored: lower case, a trailing dot dropped, "@" and relative
// names completed with the zone's name. Empty when an absolute name (one
// ending in a dot) lies outside the zone.
std::string NormaliseName(std::string_view name, std::string_view zone);

// Checks in against zone's rules and fills out's type, name, content,
// priority, data, proxied, ttl, comment and tags (the rest stays).
std::optional<APIFailure> BuildRecord(const Zone& zone, const RecordInput& in, Record& out);

// The records r may not stand beside in zone (the record with id self, being
// replaced, does not count).
std::optional<APIFailure> CheckConflicts(const Zone& zone, const Record& r, const std::string& self);

bool ProxiableType(std::string_view type);
bool KnownType(std::string_view type);
bool EqualFold(std::string_view a, std::string_view b);
std::string Lower(std::string_view s);

}  // namespace sandbox
