/*
 * Checks the credentials a request carries against the configured ones and answers a mismatch with
 * the API's own error. Authorise takes the bearer path when there is no X-Auth-Key header and the
 * key and e-mail path otherwise. In both, a malformed value ends in 400 and a well-formed but
 * unknown one in 403. Accepted runs the same check for a read, and no state is kept between calls.
 */
#include "auth.hpp"

#include <algorithm>
#include <cctype>

namespace sandbox {
namespace {

bool all(const std::string& s, std::size_t from, bool (*ok)(char)) {
    return std::all_of(s.begin() + static_cast<std::ptrdiff_t>(from), s.end(), ok);
}

// The cast matters: std::isalnum is undefined for negative values, which a plain char above 127
// can be.
bool alnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }
bool tokenChar(char c) { return alnum(c) || c == '-' || c == '_'; }
bool lowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// The token of an "Authorization: Bearer <token>" header; empty when the
// header is not of that form.
std::string bearer(const std::string& header) {
    static constexpr std::string_view scheme = "Bearer ";
    if (header.size() <= scheme.size() || !std::equal(scheme.begin(), scheme.end(), header.begin())) return {};
    return header.substr(scheme.size());
}

}  // namespace

bool KeyFormat(const std::string& key) {
    if (key.size() == 37 && all(key, 0, lowerHex)) return true;
    // The length counts the four-character prefix, so at least 40 letters or digits must follow;
    // checking starts at 4 because '_' is not alnum.
    return key.starts_with("cfk_") && key.size() >= 44 && all(key, 4, alnum);
}

bool TokenFormat(const std::string& token) {
    if (token.size() == 40 && all(token, 0, tokenChar)) return true;
    bool prefixed = token.starts_with("cfut_") || token.starts_with("cfat_");
    return prefixed && token.size() >= 45 && all(token, 5, alnum);
}

std::optional<APIFailure> Authorise(const Credentials& c, const httplib::Request& req, bool write) {
    std::size_t auths = req.get_header_value_count("Authorization");
    std::size_t keys = req.get_header_value_count("X-Auth-Key");
    std::size_t emails = req.get_header_value_count("X-Auth-Email");
    // With both kinds of header present the key decides, and Authorization is ignored.
    if (auths > 0 && keys == 0) {
        std::string token = bearer(req.get_header_value("Authorization"));
        // The form is checked before the value, so a configured token has to pass TokenFormat
        // itself, and an empty one can never match.
        if (auths > 1 || !TokenFormat(token)) {
            return Failure(400, 6003, "Invalid request headers",
                           {APIError{6111, "Invalid format for Authorization header", {}}});
        }
        if (token != c.editToken && token != c.readToken) return Failure(403, 9109, "Invalid access token");
        if (write && token != c.editToken) return Failure(403, 10000, "Authentication error");
        return std::nullopt;
    }
    if (keys == 0 || emails == 0) {
        return Failure(400, 9106, "Missing X-Auth-Key, X-Auth-Email or Authorization headers");
    }
    std::string key = req.get_header_value("X-Auth-Key");
    std::string email = req.get_header_value("X-Auth-Email");
    // The configured key is exempt from the format check; other keys must look real to get as far
    // as the 403.
    if (keys > 1 || (key != c.key && !KeyFormat(key))) {
        return Failure(400, 6003, "Invalid request headers",
                       {APIError{6103, "Invalid format for X-Auth-Key header", {}}});
    }
    if (emails > 1 || email.find('@') == std::string::npos) {
        return Failure(400, 6003, "Invalid request headers",
                       {APIError{6102, "Invalid format for X-Auth-Email header", {}}});
    }
    if (key != c.key || email != c.email) return Failure(403, 9103, "Unknown X-Auth-Key or X-Auth-Email");
    return std::nullopt;
}

bool Accepted(const Credentials& c, const httplib::Request& req) { return !Authorise(c, req, false); }

}  // namespace sandbox
