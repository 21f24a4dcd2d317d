/*
 * Builds Credentials from the process environment or from a zone's own key and address, with
 * labels telling the user where each value came from. An empty address marks the key as a token,
 * so both paths settle the address along with the key.
 */
#include "gui/examples/cloudflare/credentials.hpp"

#include <cstdlib>
#include <string_view>
#include <utility>

namespace panel {

namespace {

// The first of the names that is set and not empty: its name and value.
std::optional<std::pair<std::string, std::string>> firstSet(std::initializer_list<const char*> names) {
    for (const char* name : names) {
        const char* v = std::getenv(name);
        // A variable set to nothing counts as unset: with CF_API_KEY="" and
        // CLOUDFLARE_API_KEY=abc, the second name and its value are returned.
        if (v != nullptr && *v != '\0') {
            return std::pair<std::string, std::string>{name, v};
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<Credentials> environmentCredentials() {
    const auto email = firstSet({"CF_API_EMAIL", "CLOUDFLARE_EMAIL"});
    const std::string emailName = email ? email->first : "CF_API_EMAIL";
    const std::string emailValue = email ? email->second : "";
    // Looked up before the token, so a token variable is ignored while a key variable has a value.
    if (const auto key = firstSet({"CF_API_KEY", "CLOUDFLARE_API_KEY"})) {
        return Credentials{key->second, emailValue, "shell env $" + emailName, "shell env $" + key->first};
    }
    if (const auto token = firstSet({"CF_API_TOKEN", "CLOUDFLARE_API_TOKEN"})) {
        // A token carries no address: one would turn it back into a Global key.
        return Credentials{token->second, "", "shell env $" + emailName + " (not used with a token)",
                           "shell env $" + token->first};
    }
    return std::nullopt;
}

Credentials zoneCredentials(std::string key, std::string email, Source source) {
    const std::string_view where =
        source == Source::ConfigFile ? "from the configuration file" : "from the main window";
    // Must be read before the next line moves email away; both labels depend on it.
    const bool token = email.empty();
    Credentials c{std::move(key), std::move(email), "", ""};
    c.emailLabel = token ? "Email (none: the key is an API token)" : "Email " + std::string(where);
    c.keyLabel = (token ? "API token " : "API key ") + std::string(where);
    return c;
}

}  // namespace panel
