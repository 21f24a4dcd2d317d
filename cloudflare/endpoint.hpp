// The API endpoint setting CF_API_ENDPOINT and the base URL built from it.
#pragma once

#include <string>
#include <string_view>

namespace cloudflare {

inline constexpr std::string_view EndpointVariable = "CF_API_ENDPOINT";
inline constexpr std::string_view DefaultEndpointHost = "api.cloudflare.com";
inline constexpr std::string_view ZonesPath = "/client/v4/zones/";

// The endpoint as the panel uses it.
struct Endpoint {
    // "https://" (or "http://" for an accepted loopback form), host, optional
    // ":port", then "/client/v4/zones/". Empty when the setting was refused.
    std::string cloudflareURL;
    // Empty when accepted; else one line naming CF_API_ENDPOINT, the value and
    // why it was refused. Requests to an empty URL fail at the building step.
    std::string Refusal;

    bool ok() const { return Refusal.empty(); }
};

// Accepted forms: "host", "host:port", "https://host[:port]", and
// "http://host[:port]" only for a loopback host (127.0.0.0/8, [::1],
// localhost), each optionally followed by one "/". host is a DNS name
// (letters, digits, '-', '.'), a dotted IPv4 address or a bracketed IPv6
// address; port is 1 to 65535. Everything else (another scheme, plain http to
// any other host, a path, user info, a query, white space) is refused.
// An empty value gives the real API.
Endpoint ParseEndpoint(std::string_view value);

// ParseEndpoint of the environment variable CF_API_ENDPOINT (unset: the real API).
Endpoint EndpointFromEnvironment();

// URLs of the three requests, from a cloudflareURL ending in '/'.
// Zone list: the base without its final slash ("…/client/v4/zones").
std::string ZoneListURL(std::string_view cloudflareURL);
// Record list: base + zoneID (unchanged, not escaped) + "/dns_records/".
std::string RecordListURL(std::string_view cloudflareURL, std::string_view zoneID);
// Record creation: base + zoneID + "/dns_records" (no final slash).
std::string RecordCreateURL(std::string_view cloudflareURL, std::string_view zoneID);
// One record (update, delete): base + zoneID + "/dns_records/" + recordID.
std::string RecordURL(std::string_view cloudflareURL, std::string_view zoneID, std::string_view recordID);

}  // namespace cloudflare
