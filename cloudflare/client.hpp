// The HTTP client for the Cloudflare v4 API, on libcurl.
//
// Requests carry "User-Agent: brel/<version>", accept every content encoding
// libcurl was built with, use HTTP/2 where the server offers it, verify TLS
// (peer and host) and never follow redirects. Connections and TLS sessions are
// kept in one process-wide cache, so the pages of a query and the queries of a
// run share one connection. CURL_CA_BUNDLE, when set and not empty, names a
// regular file that replaces the default CA bundle (anything else, a FIFO or a
// device, is refused before it is opened for good). Calls block the calling
// thread until the answer is read or a time-out ends it; any number of calls
// may run at once on different threads.
//
// A URL curl cannot parse, or a key or e-mail address holding a line break or
// a NUL byte (which would split or forge headers), fails at Step::Building
// and nothing is sent.
//
// Credentials: with an e-mail address, auth is a global API key sent as
// "X-Auth-Key" and "X-Auth-Email"; with an empty e-mail address, auth is an
// API token sent as "Authorization: Bearer <token>" and nothing else.
//
// Answers are judged as a whole: only a 2xx status whose body says
// "success": true gives records. Anything else is a refusal (QueryResult::
// Refused) with the status and the API's errors, and nothing of it is used.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cloudflare/records.hpp"

namespace cloudflare {

// The step a request failed at.
enum class Step { Building, Sending, Reading, Decoding, Paging };

// "building the request", "sending the request", "reading the answer",
// "decoding the answer", "walking the pages".
std::string_view StepName(Step step);

struct Failure {
    Step step = Step::Building;
    std::string Error;  // curl's own error text, the decoder's reason or the limit reached
};

// Time limits of one request (each page and each try is one request).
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

// What one call keeps at most. Reaching a limit fails the call with one
// reason, and nothing of it is used.
struct Limits {
    // Bytes of one answer body after decompression, checked while it arrives
    // (CF_API_MAX_BYTES, a positive number of bytes, overrides it).
    std::size_t maxBytes = 64U << 20U;
    std::size_t maxRecords = 100'000;  // entries of one query, all pages together
    std::int64_t maxPages = 1000;      // pages of one query
    // Tries of one request answered 429 (any method) or 503 (not a POST, which
    // the API may have applied), and the longest the waits between them may
    // add up to. A Retry-After beyond what is left ends the tries at once.
    int tries = 3;
    std::chrono::milliseconds retryBudget{60'000};
};
Limits DefaultLimits();  // the defaults above with CF_API_MAX_BYTES applied

// Receives one line of progress while a call runs: each wait before a retry,
// a retry given up, every tenth page. Called on the calling thread.
using Notice = std::function<void(const std::string&)>;

// Outcome of a zone or record query.
struct QueryResult {
    // The entries of every page in page order; only when every page was read,
    // decoded and judged a success.
    std::optional<DNSRecords> Records;
    // A step that failed (for a later page its text names the page).
    std::optional<Failure> failure;
    // The API refused: a status outside 2xx, or "success" other than true.
    // Errors holds the answer's "errors" (with their "error_chain"), Status
    // that answer's HTTP status, RefusedPage its page.
    bool Refused = false;
    std::optional<bool> Success;  // "success" of the refused answer, when a boolean
    std::vector<APIError> Errors;
    long Status = 0;       // HTTP status of the last answer, 0 if none
    int RefusedPage = 0;   // 1 for the first page
    int Pages = 0;         // answers fetched and decoded
    long Connections = 0;  // connections opened for the call (0 when every request reused one)
};

// Outcome of a record creation, update or deletion.
struct PostResult {
    std::optional<std::string> Body;  // the answer body as received; none on failure
    std::optional<Failure> failure;   // Building, Sending or Reading
    long Status = 0;
};

// Paging: at most this many pages are fetched for one query.
inline constexpr std::int64_t MaxPages = 1000;

// "brel/<version>".
std::string_view UserAgent();

class Client {
public:
    explicit Client(Timeouts timeouts = DefaultTimeouts(), Limits limits = DefaultLimits());

    // Progress lines go to notice (none by default).
    void setNotice(Notice notice) { notice_ = std::move(notice); }

    // GET ZoneListURL(cloudflareURL), then, when the first answer's
    // "result_info" has "total_pages" above 1, every page from 2 to it in
    // order as the same URL with "?page=N", whatever page the first answer
    // claims to be. A later page that fails, is refused, calls itself another
    // page or repeats the page before fails the whole call.
    QueryResult ListZones(std::string_view cloudflareURL, std::string_view auth, std::string_view email) const;

    // GET RecordListURL(cloudflareURL, zoneID), same headers and paging.
    QueryResult ListRecords(std::string_view cloudflareURL, std::string_view zoneID, std::string_view auth,
                            std::string_view email) const;

    // POST body to url with "Content-Type: application/json" and the
    // credentials' headers, in that order.
    PostResult CreateRecord(std::string_view url, std::string_view body, std::string_view auth,
                            std::string_view email) const;

    // PUT body to one record's URL (RecordURL), headers as CreateRecord.
    PostResult UpdateRecord(std::string_view url, std::string_view body, std::string_view auth,
                            std::string_view email) const;

    // DELETE one record's URL, with the credentials' headers only.
    PostResult DeleteRecord(std::string_view url, std::string_view auth, std::string_view email) const;

    const Timeouts& timeouts() const { return timeouts_; }
    const Limits& limits() const { return limits_; }

private:
    QueryResult query(const std::string& url, std::string_view auth, std::string_view email) const;
    PostResult send(const char* method, std::string_view url, std::optional<std::string_view> body,
                    std::string_view auth, std::string_view email) const;
    void notify(const std::string& line) const;

    Timeouts timeouts_;
    Limits limits_;
    Notice notice_;
};

}  // namespace cloudflare
