// The rules of the zone tab's record form: which fields a type takes, the
// TTL choices, and what the API would refuse, said before the user sends it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace panel {

// Types the API lets through its proxy.
bool proxiable(std::string_view type);

// Types that carry a priority.
bool takesPriority(std::string_view type);

struct TTLChoice {
    std::string_view label;
    std::int64_t seconds;
};

// "Auto" (1, the API's automatic TTL), then 1 min … 1 day.
const std::vector<TTLChoice>& ttlChoices();

// The seconds of a choice's label, or of a plain number of seconds; none for
// anything else.
std::optional<std::int64_t> ttlFromText(std::string_view text);

// The label of a TTL: a choice's label, or the seconds followed by " s".
std::string ttlChoiceText(std::int64_t seconds);

// A priority as typed: 0 to 65535, digits only.
std::optional<std::int64_t> priorityFromText(std::string_view text);

// One line naming what the API would refuse in this record, or empty:
// an address of the wrong family for A or AAAA, an MX without a priority, a
// name outside the zone.
std::string refusalWarning(std::string_view type, std::string_view name, std::string_view content,
                           std::string_view priority, std::string_view zone);

}  // namespace panel
