// Who may call the API: the account's e-mail address and key (X-Auth-Email,
// X-Auth-Key), or an API token (Authorization: Bearer) with edit or read
// rights on DNS.
#pragma once

#include <httplib.h>

#include <optional>
#include <string>

#include "errors.hpp"

namespace sandbox {

struct Credentials {
    std::string email, key;
    std::string editToken;  // may read and change zones and records
    std::string readToken;  // may read them only
};

// Nothing when the request may go on (write: it changes something), else the
// API's answer to its credentials.
std::optional<APIFailure> Authorise(const Credentials& c, const httplib::Request& req, bool write);

// Whether the request carries credentials that would be accepted for reading.
bool Accepted(const Credentials& c, const httplib::Request& req);

// The forms the API takes: a global key (37 lower-case hex digits, or the
// prefixed "cfk_" form) and an API token (40 characters of letters, digits,
// '-' and '_', or the prefixed "cfut_" and "cfat_" forms).
bool KeyFormat(const std::string& key);
bool TokenFormat(const std::string& token);

}  // namespace sandbox
