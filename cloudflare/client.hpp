// The HTTP client for the Cloudflare v4 API, on libcurl.
//
// Every request uses a fresh easy handle with TLS verification on, sends the
// headers given below each set to exactly one value, reads the whole body
// whatever the HTTP status and never follows redirects. CURL_CA_BUNDLE, when
// set and not empty, replaces the default CA bundle. Calls block the calling
// thread until the answer is read or a time-out ends it; any number of calls
// may run at once on different threads (the client holds no mutable state).
// A URL curl cannot parse, or a key or e-mail address holding a line break or
// a NUL byte (which would split or forge headers), fails at Step::Building
// and nothing is sent.
//
// Credentials: with an e-mail address, auth is a global API key sent as
// "X-Auth-Key" and "X-Auth-Email"; with an empty e-mail address, auth is an
// API token sent as "Authorization: Bearer <token>" and nothing else.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cloudflare/records.hpp"

namespace cloudflare {

// The step a request failed at.
enum class Step { Building, Sending, Reading, Decoding };

// "building the request", "sending the request", "reading the answer",
// "decoding the answer".
std::string_view StepName(Step step);

struct Failure {
    Step step = Step::Building;
    std::string Error;  // curl's own error text, or the decoder's reason
};

// Time limits of one request (each page of a paged query is one request).
//   connect: the TCP and TLS connection (default 10 s);
//   whole:   the whole request, connection included, until the last byte of
//            the answer (default 30 s), so a silent server ends the call.
// The environment settings CF_API_CONNECT_TIMEOUT and CF_API_TIMEOUT (seconds,
// fractions allowed, > 0) override the defaults; other values are ignored.
struct Timeouts {
    std::chrono::milliseconds connect{10'000};
    std::chrono::milliseconds whole{30'000};
};
Timeouts DefaultTimeouts();  // the defaults above with the environment applied

// Outcome of a zone or record query.
struct QueryResult {
    // The entries of every page in page order; none when any step of any page
    // failed (then failure says which, and for a later page its text names
    // the page).
    std::optional<DNSRecords> Records;
    std::optional<Failure> failure;
    // The "errors" list of an answer whose "success" is false (for example
    // wrong credentials), beside the decoded (then usually empty) Records.
    std::vector<APIError> Errors;
    long Status = 0;         // HTTP status of the first answer, 0 if none
    int Pages = 0;           // answers fetched and decoded
    bool Truncated = false;  // more than MaxPages pages were announced
};

// Outcome of a record creation request.
struct PostResult {
    std::optional<std::string> Body;  // the answer body as received; none on failure
    std::optional<Failure> failure;   // Building, Sending or Reading
    long Status = 0;
};

// Paging: at most this many pages are fetched for one query.
inline constexpr int MaxPages = 1000;

class Client {
public:
    explicit Client(Timeouts timeouts = DefaultTimeouts());

    // GET ZoneListURL(cloudflareURL) with "X-Auth-Key" and "X-Auth-Email".
    // When the answer has "result_info" with "total_pages" above its "page",
    // the following pages are fetched as the same URL with "?page=N".
    QueryResult ListZones(std::string_view cloudflareURL, std::string_view auth, std::string_view email) const;

    // GET RecordListURL(cloudflareURL, zoneID), same headers and paging.
    QueryResult ListRecords(std::string_view cloudflareURL, std::string_view zoneID, std::string_view auth,
                            std::string_view email) const;

    // POST body to url with "Content-Type: application/json", "X-Auth-Key",
    // "X-Auth-Email", in that order.
    PostResult CreateRecord(std::string_view url, std::string_view body, std::string_view auth,
                            std::string_view email) const;

    // PUT body to one record's URL (RecordURL), headers as CreateRecord.
    PostResult UpdateRecord(std::string_view url, std::string_view body, std::string_view auth,
                            std::string_view email) const;

    // DELETE one record's URL, with the credentials' headers only.
    PostResult DeleteRecord(std::string_view url, std::string_view auth, std::string_view email) const;

    const Timeouts& timeouts() const { return timeouts_; }

private:
    QueryResult query(const std::string& url, std::string_view auth, std::string_view email) const;
    PostResult send(const char* method, std::string_view url, std::optional<std::string_view> body,
                    std::string_view auth, std::string_view email) const;

    Timeouts timeouts_;
};

}  // namespace cloudflare
