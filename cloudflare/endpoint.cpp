/*
 * Turns the endpoint setting into the base URL for zone requests and derives the request URLs from
 * it. ParseEndpoint takes the value apart in order (scheme, one final slash, forbidden characters,
 * host, port, plain-http rule), and the first failed check returns through refuse. The URL is then
 * put together from the parts that passed, plus the fixed path. The builders at the end only join
 * strings, so they rely on a base ending in a slash and on IDs that need no escaping.
 */
#include "cloudflare/endpoint.hpp"

#include <cstdlib>

namespace cloudflare {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Dotted quad with each part 0..255 and no leading zeros; fills the first part.
bool parseIPv4(std::string_view s, int& first) {
    int parts = 0;
    std::size_t i = 0;
    while (true) {
        std::size_t start = i;
        int value = 0;
        while (i < s.size() && isDigit(s[i]) && i - start < 3) value = value * 10 + (s[i++] - '0');
        // Reading stops after three digits, so value is at most 999; in "1234" the 4 is left over
        // and fails the dot test below. The length test lets a lone "0" through but not "01".
        if (i == start || value > 255 || (i - start > 1 && s[start] == '0')) return false;
        if (parts == 0) first = value;
        ++parts;
        if (i == s.size()) return parts == 4;
        if (s[i] != '.' || parts == 4) return false;
        ++i;
    }
}

bool isAllDigitsAndDots(std::string_view s) {
    for (char c : s) {
        if (!isDigit(c) && c != '.') return false;
    }
    return true;
}

// Letters, digits and '-' in labels of 1..63 separated by single dots; an
// all-numeric name must be a valid IPv4 address.
bool isHostName(std::string_view s) {
    if (s.empty() || s.size() > 253) return false;
    if (isAllDigitsAndDots(s)) {
        int first = 0;
        return parseIPv4(s, first);
    }
    // Length of the current label. Zero marks its start, which catches a leading dot, two dots in
    // a row and a leading hyphen; s[i - 1] is read only when label is above zero, so i is at least
    // 1.
    std::size_t label = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '.') {
            if (label == 0 || s[i - 1] == '-') return false;
            label = 0;
            continue;
        }
        if (!isAlpha(c) && !isDigit(c) && c != '-') return false;
        if (c == '-' && label == 0) return false;
        if (++label > 63) return false;
    }
    // The last label has no dot after it to trigger the hyphen check, so it is checked here; a
    // trailing dot leaves label at 0 and is refused.
    return label > 0 && s.back() != '-';
}

// The inside of [...]: hex groups and colons, at most one "::", optionally an
// IPv4 tail. Enough to keep anything but an address out of the URL.
bool isIPv6(std::string_view s) {
    if (s.size() < 2 || s.size() > 45) return false;
    for (char c : s) {
        if (!isHex(c) && c != ':' && c != '.') return false;
    }
    return s.find(':') != std::string_view::npos && s.find(":::") == std::string_view::npos;
}

bool isLoopback(std::string_view host) {
    if (host == "localhost" || host == "[::1]") return true;
    int first = 0;
    // The whole host must parse as an address: a mere prefix test would also accept a name such as
    // "127.example.com".
    return isAllDigitsAndDots(host) && parseIPv4(host, first) && first == 127;
}

Endpoint refuse(std::string_view value, std::string_view why) {
    Endpoint e;
    e.Refusal = std::string(EndpointVariable) + " refused: \"" + std::string(value) + "\": " + std::string(why);
    return e;
}

}  // namespace

Endpoint ParseEndpoint(std::string_view value) {
    if (value.empty()) {
        return Endpoint{"https://" + std::string(DefaultEndpointHost) + std::string(ZonesPath), {}};
    }
    std::string_view rest = value;
    std::string scheme = "https://";
    bool plain = false;
    if (rest.starts_with("https://")) {
        rest.remove_prefix(8);
    } else if (rest.starts_with("http://")) {
        rest.remove_prefix(7);
        plain = true;
        scheme = "http://";
    } else if (rest.find("://") != std::string_view::npos) {
        return refuse(value, "only https:// (or http:// to a loopback host) is allowed");
    }
    // Only one slash is dropped; a second one is caught by the loop below.
    if (rest.ends_with('/')) rest.remove_suffix(1);
    if (rest.empty()) return refuse(value, "no host");
    for (char c : rest) {
        if (c == '/' || c == '?' || c == '#' || c == '@' || c == '%' || c == '\\' ||
            static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7f) {
            return refuse(value, "give only a host and an optional port");
        }
    }
    std::string_view host = rest;
    std::string_view port;
    if (rest.front() == '[') {
        std::size_t close = rest.find(']');
        if (close == std::string_view::npos) return refuse(value, "unclosed IPv6 address");
        // The brackets stay in host because the URL needs them and isLoopback compares with them.
        host = rest.substr(0, close + 1);
        std::string_view after = rest.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return refuse(value, "bad text after the IPv6 address");
            port = after.substr(1);
            if (port.empty()) return refuse(value, "empty port");
        }
        if (!isIPv6(host.substr(1, host.size() - 2))) return refuse(value, "not an IPv6 address");
    } else {
        // An IPv6 address without brackets fails here: "fe80::1" splits into host "fe80" and port
        // ":1", which is not a number.
        std::size_t colon = rest.find(':');
        if (colon != std::string_view::npos) {
            host = rest.substr(0, colon);
            port = rest.substr(colon + 1);
            if (port.empty()) return refuse(value, "empty port");
        }
        if (!isHostName(host)) return refuse(value, "not a host name or address");
    }
    if (!port.empty()) {
        // Five digits keep number at 99999 or less, so the sum cannot overflow.
        if (port.size() > 5) return refuse(value, "port out of range");
        int number = 0;
        for (char c : port) {
            if (!isDigit(c)) return refuse(value, "port is not a number");
            number = number * 10 + (c - '0');
        }
        if (number < 1 || number > 65535) return refuse(value, "port out of range");
    }
    if (plain && !isLoopback(host)) {
        return refuse(value, "plain http:// only to a loopback host (127.0.0.0/8, [::1], localhost)");
    }
    std::string url = scheme;
    url += host;
    if (!port.empty()) {
        url += ':';
        url += port;
    }
    url += ZonesPath;
    return Endpoint{url, {}};
}

Endpoint EndpointFromEnvironment() {
    const char* value = std::getenv(std::string(EndpointVariable).c_str());
    // A string_view must not be built from a null pointer, so an unset variable becomes an empty
    // value and, like one set to nothing, selects the default host.
    return ParseEndpoint(value == nullptr ? std::string_view{} : std::string_view{value});
}

std::string ZoneListURL(std::string_view cloudflareURL) {
    std::string url(cloudflareURL);
    if (url.ends_with('/')) url.pop_back();
    return url;
}

std::string RecordListURL(std::string_view cloudflareURL, std::string_view zoneID) {
    std::string url(cloudflareURL);
    url += zoneID;
    url += "/dns_records/";
    return url;
}

std::string RecordCreateURL(std::string_view cloudflareURL, std::string_view zoneID) {
    std::string url(cloudflareURL);
    url += zoneID;
    url += "/dns_records";
    return url;
}

std::string RecordURL(std::string_view cloudflareURL, std::string_view zoneID, std::string_view recordID) {
    // Built on the list URL for its final slash, which separates recordID from "dns_records".
    std::string url = RecordListURL(cloudflareURL, zoneID);
    url += recordID;
    return url;
}

}  // namespace cloudflare
