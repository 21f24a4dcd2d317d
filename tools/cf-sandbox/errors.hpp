// The API's error answers: a code and message, the reasons nested inside
// (error_chain), and the HTTP status they come with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sandbox {

struct APIError {
    std::int64_t code = 0;
    std::string message;
    std::vector<APIError> chain;
};

struct APIFailure {
    int status = 400;
    std::vector<APIError> errors;
};

inline APIFailure Failure(int status, std::int64_t code, std::string message, std::vector<APIError> chain = {}) {
    return APIFailure{status, {APIError{code, std::move(message), std::move(chain)}}};
}

// A field that breaks the DNS rules: the API answers 1004 with the field's
// reason (9100) inside, as for an MX record without "priority".
inline APIFailure Invalid(std::string reason) {
    return Failure(400, 1004, "DNS Validation Error", {APIError{9100, std::move(reason), {}}});
}

}  // namespace sandbox
