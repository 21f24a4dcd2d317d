// Which credentials a request goes out with, and where they came from.
//
// A key with an e-mail address is a Global API Key, sent as "X-Auth-Key" and
// "X-Auth-Email"; a key without one is an API token, sent as
// "Authorization: Bearer" (the client decides from the empty address).
#pragma once

#include <optional>
#include <string>

namespace panel {

struct Credentials {
    std::string key;    // the Global API Key or the token: shown only masked
    std::string email;  // empty: key is a token
    // What the dialog's two credential labels say: the Part's "shell env
    // $CF_API_EMAIL" and "shell env $CF_API_KEY" for the environment's
    // variables, else the source in words.
    std::string emailLabel;
    std::string keyLabel;

    bool token() const { return email.empty(); }
    bool empty() const { return key.empty(); }
};

// From the environment: CF_API_KEY (or CLOUDFLARE_API_KEY) with CF_API_EMAIL
// (or CLOUDFLARE_EMAIL); when no key is set, CF_API_TOKEN (or
// CLOUDFLARE_API_TOKEN) as a token. None when none of them is set.
std::optional<Credentials> environmentCredentials();

// Where a zone's credentials were found, for the labels.
enum class Source { ConfigFile, MainWindow };

// A zone's own key and address, labelled with their source.
Credentials zoneCredentials(std::string key, std::string email, Source source);

// What the configuration file's e-mail word "-" means: the key is a token.
inline constexpr std::string_view tokenEmailWord = "-";

}  // namespace panel
