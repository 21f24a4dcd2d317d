// The panel's fixed texts and the values it ships with. The sample zones use
// names reserved for examples, so nothing here points at a real zone.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace panel {

inline constexpr std::string_view title = "Cloudflare DNS Control Panel";
// Relative to the user's home directory.
inline constexpr std::string_view configfile = ".config/brel/cloudflare";
// Height given to a zone tab's record grid.
inline constexpr std::int64_t gridH = 3;

// The zone the preset button opens the create-record dialog for.
inline constexpr std::string_view presetDomain = "example.com";
// The id cf-sandbox gives example.com in its sample account, so the demo
// creates records in a zone that exists.
inline constexpr std::string_view presetZoneID = "6bdf29954954a6c635fdd7d3ffaa2b24";

// The zone drop-down's first and last entries.
inline constexpr std::string_view firstSampleDomain = "example.net";
inline constexpr std::string_view lastSampleDomain = "example.org";

// Offered in the dialog's value combo box.
inline constexpr std::string_view sampleIPv6 = "2001:db8::1";
inline constexpr std::string_view sampleHostname = "www.example.com";

// "https://<host>/client/v4/zones/", the host from CF_API_ENDPOINT; set once
// at start-up before any widget exists, read-only afterwards.
const std::string& cloudflareURL();
void setCloudflareURL(std::string url);

}  // namespace panel
