/*
 * Checks and converts what is typed into a DNS record form, without sending anything. One strict
 * number parser serves both the TTL and the priority reader, and the warning line gathers the
 * results of the address, priority and zone checks, so a record can show several problems at once.
 * The TTL table is the only lasting state; it is built on first use and read for both directions
 * of the TTL conversion.
 */
#include "gui/examples/cloudflare/record_form.hpp"

#include <arpa/inet.h>

#include <charconv>

namespace panel {

namespace {

bool isIPv4(std::string_view s) {
    // inet_pton reads up to a terminating null, which a string_view need not have, so the text is
    // copied first.
    const std::string text(s);
    in_addr a{};
    return inet_pton(AF_INET, text.c_str(), &a) == 1;
}

bool isIPv6(std::string_view s) {
    const std::string text(s);
    in6_addr a{};
    return inet_pton(AF_INET6, text.c_str(), &a) == 1;
}

// A name the API reads as relative ("www") is inside any zone; a dotted one
// must be the zone or end in ".zone".
bool insideZone(std::string_view name, std::string_view zone) {
    if (!name.empty() && name.back() == '.') {
        name.remove_suffix(1);
    }
    if (name.empty() || name == "@" || name.find('.') == std::string_view::npos || zone.empty()) {
        return true;
    }
    if (name == zone) {
        return true;
    }
    // The size test comes first so that the index cannot wrap below zero. The dot test keeps
    // look-alikes out: for "badexample.com" (14) in "example.com" (11) it reads index 2, a 'd', so
    // the name is outside.
    return name.size() > zone.size() && name.ends_with(zone) && name[name.size() - zone.size() - 1] == '.';
}

std::optional<std::int64_t> number(std::string_view text) {
    std::int64_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // from_chars stops at the first character it cannot use, so the end test refuses "12x"; a
    // value too large for 64 bits sets ec.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || v < 0) {
        return std::nullopt;
    }
    return v;
}

}  // namespace

bool proxiable(std::string_view type) { return type == "A" || type == "AAAA" || type == "CNAME"; }

bool takesPriority(std::string_view type) { return type == "MX"; }

const std::vector<TTLChoice>& ttlChoices() {
    static const auto* const choices = new std::vector<TTLChoice>{
        {"Auto", 1},      {"1 min", 60},  {"2 min", 120}, {"5 min", 300},  {"10 min", 600},  {"15 min", 900},
        {"30 min", 1800}, {"1 hr", 3600}, {"2 hr", 7200}, {"5 hr", 18000}, {"12 hr", 43200}, {"1 day", 86400},
    };
    return *choices;
}

std::optional<std::int64_t> ttlFromText(std::string_view text) {
    for (const TTLChoice& c : ttlChoices()) {
        if (c.label == text) {
            return c.seconds;
        }
    }
    // Takes back what ttlChoiceText writes for a TTL without a label: "90 s" becomes 90.
    if (text.ends_with(" s")) {
        text.remove_suffix(2);
    }
    return number(text);
}

std::string ttlChoiceText(std::int64_t seconds) {
    for (const TTLChoice& c : ttlChoices()) {
        if (c.seconds == seconds) {
            return std::string(c.label);
        }
    }
    return std::to_string(seconds) + " s";
}

std::optional<std::int64_t> priorityFromText(std::string_view text) {
    const auto v = number(text);
    if (!v || *v > 65535) {
        return std::nullopt;
    }
    return v;
}

std::string refusalWarning(std::string_view type, std::string_view name, std::string_view content,
                           std::string_view priority, std::string_view zone) {
    std::vector<std::string> problems;
    if (type == "A" && !isIPv4(content)) {
        problems.emplace_back(isIPv6(content) ? "an IPv6 address for A" : "A needs an IPv4 address");
    }
    if (type == "AAAA" && !isIPv6(content)) {
        problems.emplace_back(isIPv4(content) ? "an IPv4 address for AAAA" : "AAAA needs an IPv6 address");
    }
    if (takesPriority(type) && !priorityFromText(priority)) {
        problems.emplace_back("no priority for MX (0 to 65535)");
    }
    if (!insideZone(name, zone)) {
        problems.push_back(std::string(name) + " is outside the zone " + std::string(zone));
    }
    if (problems.empty()) {
        return {};
    }
    std::string line = "The API would refuse this: ";
    for (std::size_t i = 0; i < problems.size(); ++i) {
        line += i == 0 ? "" : "; ";
        line += problems[i];
    }
    return line;
}

}  // namespace panel
