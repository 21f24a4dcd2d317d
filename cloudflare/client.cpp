#include "cloudflare/client.hpp"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <thread>

#include "cloudflare/endpoint.hpp"

#ifndef BREL_VERSION
#define BREL_VERSION "0.1.0"
#endif

namespace cloudflare {

std::string_view StepName(Step step) {
    switch (step) {
        case Step::Building: return "building the request";
        case Step::Sending: return "sending the request";
        case Step::Reading: return "reading the answer";
        case Step::Decoding: return "decoding the answer";
        case Step::Paging: return "walking the pages";
    }
    return "unknown step";
}

std::string_view UserAgent() { return "brel/" BREL_VERSION; }

namespace {

// A positive number of seconds (fractions allowed) from the environment.
std::optional<std::chrono::milliseconds> secondsFromEnv(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    std::string_view s(value);
    double seconds = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), seconds);
    if (ec != std::errc{} || end != s.data() + s.size() || !(seconds > 0) || seconds > 86400) {
        return std::nullopt;
    }
    return std::chrono::milliseconds(std::max<long long>(1, std::llround(seconds * 1000)));
}

// The process-wide cache of connections, TLS sessions and name lookups that
// every request shares. curl calls the lock functions around each use of one
// kind of data; shareLocks()[kind] guards it (held only inside curl's cache
// look-ups, never across a send on a queue or a sleep).
std::array<std::mutex, CURL_LOCK_DATA_LAST>& shareLocks() {
    static auto* locks = new std::array<std::mutex, CURL_LOCK_DATA_LAST>();  // never freed: handles may outlive statics
    return *locks;
}

void lockShare(CURL*, curl_lock_data data, curl_lock_access, void*) {
    shareLocks().at(static_cast<std::size_t>(data)).lock();
}
void unlockShare(CURL*, curl_lock_data data, void*) { shareLocks().at(static_cast<std::size_t>(data)).unlock(); }

// curl_global_init and the share are made once, before the first handle,
// whatever thread asks. The share lives for the rest of the run.
CURLSH* share() {
    static CURLSH* s = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        CURLSH* sh = curl_share_init();
        if (sh == nullptr) return sh;
        (void)shareLocks();
        curl_share_setopt(sh, CURLSHOPT_LOCKFUNC, &lockShare);
        curl_share_setopt(sh, CURLSHOPT_UNLOCKFUNC, &unlockShare);
        curl_share_setopt(sh, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
        curl_share_setopt(sh, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
        curl_share_setopt(sh, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        return sh;
    }();
    return s;
}

bool unsafeHeaderValue(std::string_view v) {
    return v.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

struct EasyDeleter {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct ListDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct UrlDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

struct Exchange {
    std::optional<std::string> body;
    std::optional<Failure> failure;
    long status = 0;
    std::optional<std::chrono::seconds> retryAfter;  // of the answer, when it gave one
    long connects = 0;
};

// The CA bundle named by CURL_CA_BUNDLE, read into memory through a descriptor
// that was checked to be a regular file: a FIFO or a device would block the
// request or never end. Empty when the setting is unset; Error says why not.
struct Bundle {
    std::string pem;
    std::string error;
    bool set = false;
};

Bundle readBundle() {
    Bundle b;
    const char* path = std::getenv("CURL_CA_BUNDLE");
    if (path == nullptr || *path == '\0') return b;
    b.set = true;
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        const int error = errno;
        char text[256] = {};
        // The GNU strerror_r: returns the text, which may not be in the buffer.
        b.error = std::string("CURL_CA_BUNDLE ") + path + ": " + strerror_r(error, text, sizeof text);
        return b;
    }
    struct stat st {};
    constexpr off_t maxBundle = 16 << 20;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        b.error = std::string("CURL_CA_BUNDLE ") + path + " is not a regular file";
    } else if (st.st_size > maxBundle) {
        b.error = std::string("CURL_CA_BUNDLE ") + path + " is larger than 16 MiB";
    } else {
        b.pem.resize(static_cast<std::size_t>(st.st_size));
        std::size_t got = 0;
        while (got < b.pem.size()) {
            ssize_t n = ::read(fd, b.pem.data() + got, b.pem.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        b.pem.resize(got);
    }
    ::close(fd);
    return b;
}

// "Retry-After" as seconds from now: delta-seconds or an HTTP date.
std::optional<std::chrono::seconds> parseRetryAfter(std::string_view v) {
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\r' || v.back() == '\n')) {
        v.remove_suffix(1);
    }
    if (v.empty()) return std::nullopt;
    if (std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        std::int64_t n = 0;
        auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
        // Beyond any budget whatever it is: one value stands for all of them.
        if (ec == std::errc::result_out_of_range || n > 1'000'000'000'000) n = 1'000'000'000'000;
        else if (ec != std::errc{} || end != v.data() + v.size()) return std::nullopt;
        return std::chrono::seconds(n);
    }
    const std::string date(v);
    const time_t when = curl_getdate(date.c_str(), nullptr);
    if (when < 0) return std::nullopt;
    return std::chrono::seconds(std::max<time_t>(0, when - std::time(nullptr)));
}

// One kept easy handle for all the requests of one call (the pages, the
// retries); its connections stay in the shared cache afterwards.
class Transfer {
public:
    Transfer(const Timeouts& timeouts, const Limits& limits) : timeouts_(timeouts), limits_(limits) {}

    // Sends one request. headers are "Name: value" lines.
    Exchange perform(const char* method, const std::string& url, const std::vector<std::string>& headers,
                     std::string_view body, bool hasBody) {
        Exchange x;
        auto building = [&](std::string error) {
            x.failure = Failure{Step::Building, std::move(error)};
            return x;
        };
        if (url.empty()) return building("no API endpoint (see CF_API_ENDPOINT)");
        CURLSH* sh = share();
        if (sh == nullptr) return building("curl_share_init failed");
        // Parsing here lets a URL curl cannot use fail before anything is sent.
        std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
        if (!parsed) return building("out of memory");
        if (CURLUcode uc = curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0); uc != CURLUE_OK) {
            return building(std::string(curl_url_strerror(uc)) + ": " + url);
        }
        if (!bundleRead_) {
            bundle_ = readBundle();
            bundleRead_ = true;
        }
        if (!bundle_.error.empty()) return building(bundle_.error);
        if (!easy_) {
            easy_.reset(curl_easy_init());
            if (!easy_) return building("curl_easy_init failed");
        } else {
            curl_easy_reset(easy_.get());
        }
        CURL* h = easy_.get();
        std::unique_ptr<curl_slist, ListDeleter> list;
        auto add = [&](const std::string& line) {
            curl_slist* next = curl_slist_append(list.get(), line.c_str());
            if (next == nullptr) return false;
            (void)list.release();
            list.reset(next);
            return true;
        };
        for (const std::string& line : headers) {
            if (!add(line)) return building("out of memory");
        }
        // Without this curl would add "Expect: 100-continue" to large bodies.
        if (hasBody && !add("Expect:")) return building("out of memory");

        char errorBuffer[CURL_ERROR_SIZE] = {};
        answer_.clear();
        tooLarge_ = false;
        retryAfter_.reset();
        CURLcode rc = CURLE_OK;
        auto set = [&](auto option, auto value) {
            if (rc == CURLE_OK) rc = curl_easy_setopt(h, option, value);
        };
        set(CURLOPT_SHARE, sh);
        set(CURLOPT_ERRORBUFFER, errorBuffer);
        set(CURLOPT_CURLU, parsed.get());
        set(CURLOPT_PROTOCOLS_STR, "http,https");
        set(CURLOPT_NOSIGNAL, 1L);
        set(CURLOPT_SSL_VERIFYPEER, 1L);
        set(CURLOPT_SSL_VERIFYHOST, 2L);
        set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
        set(CURLOPT_USERAGENT, UserAgent().data());
        // "": every encoding this libcurl can decode; the size limit counts
        // the decoded bytes, so a small bomb stops at the limit.
        set(CURLOPT_ACCEPT_ENCODING, "");
        set(CURLOPT_FOLLOWLOCATION, 0L);
        set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts_.connect.count()));
        set(CURLOPT_TIMEOUT_MS, static_cast<long>(timeouts_.whole.count()));
        set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits_.maxBytes));
        set(CURLOPT_HTTPHEADER, list.get());
        set(CURLOPT_WRITEFUNCTION, &Transfer::collect);
        set(CURLOPT_WRITEDATA, this);
        set(CURLOPT_HEADERFUNCTION, &Transfer::headerLine);
        set(CURLOPT_HEADERDATA, this);
        if (bundle_.set) {
            curl_blob blob{bundle_.pem.data(), bundle_.pem.size(), CURL_BLOB_NOCOPY};
            set(CURLOPT_CAINFO_BLOB, &blob);
        }
        const std::string_view m(method);
        if (m == "GET") {
            set(CURLOPT_HTTPGET, 1L);
        } else if (hasBody) {
            set(CURLOPT_POST, 1L);
            set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
            // Never a null pointer: curl would then read the body from stdin.
            set(CURLOPT_POSTFIELDS, body.empty() ? "" : body.data());
            // PUT with a body in memory: curl's own PUT reads it from a callback.
            if (m != "POST") set(CURLOPT_CUSTOMREQUEST, method);
        } else {
            set(CURLOPT_CUSTOMREQUEST, method);
        }
        if (rc != CURLE_OK) return building(curl_easy_strerror(rc));

        rc = curl_easy_perform(h);
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &x.status);
        curl_easy_getinfo(h, CURLINFO_NUM_CONNECTS, &x.connects);
        // The easy handle keeps no pointer into what goes out of scope here.
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
        curl_easy_setopt(h, CURLOPT_CURLU, nullptr);
        curl_easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);
        x.retryAfter = retryAfter_;
        if (tooLarge_ || rc == CURLE_FILESIZE_EXCEEDED) {
            x.failure = Failure{Step::Reading, "the answer is larger than " + std::to_string(limits_.maxBytes) +
                                                   " bytes (CF_API_MAX_BYTES)"};
            answer_ = std::string();
            return x;
        }
        if (rc != CURLE_OK) {
            std::string error = errorBuffer[0] != '\0' ? std::string(errorBuffer) : curl_easy_strerror(rc);
            // curl says no more than this when a header line of the answer
            // is longer than it takes (100 KB).
            if (rc == CURLE_OUT_OF_MEMORY) error += " (or an answer header line longer than 100 KB)";
            // Once a status line has arrived the request was sent: what failed
            // is reading the answer.
            x.failure = Failure{x.status != 0 ? Step::Reading : Step::Sending, std::move(error)};
            answer_ = std::string();
            return x;
        }
        x.body = std::move(answer_);
        answer_ = std::string();
        return x;
    }

private:
    // Checked while the answer arrives, after decompression: an answer past
    // the limit stops here, before it takes the memory.
    static size_t collect(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        const size_t n = size * count;
        if (t->answer_.size() + n > t->limits_.maxBytes) {
            t->tooLarge_ = true;
            return 0;  // curl ends the transfer with a write error
        }
        // Doubling from a power of two up to the limit, never past it: a
        // copy while growing holds at most twice half the limit. The decoder's
        // padding stays free behind the text, so it parses the answer where it is.
        const std::size_t pad = DecodePadding();
        const std::size_t room = t->answer_.capacity() > pad ? t->answer_.capacity() - pad : 0;
        if (t->answer_.size() + n > room) {
            std::size_t want = std::max<std::size_t>(64U << 10U, room);
            while (want < t->answer_.size() + n) want *= 2;
            t->answer_.reserve(std::min(want, t->limits_.maxBytes) + pad);
        }
        t->answer_.append(data, n);
        return n;
    }

    static size_t headerLine(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        const std::string_view line(data, size * count);
        if (line.starts_with("HTTP/")) t->retryAfter_.reset();  // a new answer (after 1xx)
        constexpr std::string_view name = "retry-after:";
        if (line.size() > name.size() && std::equal(name.begin(), name.end(), line.begin(), [](char a, char b) {
                return a == std::tolower(static_cast<unsigned char>(b));
            })) {
            t->retryAfter_ = parseRetryAfter(line.substr(name.size()));
        }
        return size * count;
    }

    const Timeouts& timeouts_;
    const Limits& limits_;
    std::unique_ptr<CURL, EasyDeleter> easy_;
    Bundle bundle_;
    bool bundleRead_ = false;
    std::string answer_;
    bool tooLarge_ = false;
    std::optional<std::chrono::seconds> retryAfter_;
};

// "Name: value"; curl drops a header written "Name:" with nothing after it,
// and sends one with an empty value only when written "Name;".
std::string header(std::string_view name, std::string_view value) {
    if (value.empty()) return std::string(name) + ";";
    return std::string(name) + ": " + std::string(value);
}

// With an e-mail address the key is a global API key; without one it is an
// API token, sent as a bearer token.
std::vector<std::string> authHeaders(std::string_view auth, std::string_view email) {
    if (email.empty()) return {"Authorization: Bearer " + std::string(auth)};
    return {header("X-Auth-Key", auth), header("X-Auth-Email", email)};
}

bool retryable(long status, std::string_view method) { return status == 429 || (status == 503 && method != "POST"); }

std::string seconds(std::chrono::milliseconds d) {
    const auto ms = d.count();
    if (ms % 1000 == 0) return std::to_string(ms / 1000) + " s";
    return std::to_string(ms / 1000) + "." + std::to_string(ms % 1000 / 100) + " s";
}

// One request with its retries: a 429 (or a 503 of a request the API cannot
// have applied) is tried again after its Retry-After (or 1 s, then 2 s), at
// most limits.tries times and limits.retryBudget of waiting in all.
Exchange withRetries(Transfer& t, const Limits& limits, const std::function<void(const std::string&)>& notify,
                     const std::string& where, const char* method, const std::string& url,
                     const std::vector<std::string>& headers, std::string_view body, bool hasBody) {
    std::chrono::milliseconds waited{0};
    long connects = 0;
    for (int attempt = 1;; ++attempt) {
        Exchange x = t.perform(method, url, headers, body, hasBody);
        connects += x.connects;
        x.connects = connects;
        if (x.failure || !retryable(x.status, method) || attempt >= limits.tries) return x;
        const std::chrono::milliseconds wait =
            x.retryAfter ? std::chrono::duration_cast<std::chrono::milliseconds>(*x.retryAfter)
                         : std::chrono::milliseconds(1000LL << (attempt - 1));
        const std::string status = where + "HTTP status " + std::to_string(x.status);
        if (wait > limits.retryBudget - waited) {
            notify(status + ": not tried again, Retry-After " +
                   std::to_string(std::chrono::duration_cast<std::chrono::seconds>(wait).count()) +
                   " s is more than the " + seconds(limits.retryBudget - waited) + " left for retries");
            return x;
        }
        notify(status + ": waiting " + seconds(wait) + " before try " + std::to_string(attempt + 1) + " of " +
               std::to_string(limits.tries));
        std::this_thread::sleep_for(wait);
        waited += wait;
    }
}

bool success2xx(long status) { return status >= 200 && status <= 299; }

}  // namespace

Timeouts DefaultTimeouts() {
    Timeouts t;
    if (auto v = secondsFromEnv("CF_API_CONNECT_TIMEOUT")) t.connect = *v;
    if (auto v = secondsFromEnv("CF_API_TIMEOUT")) t.whole = *v;
    return t;
}

Limits DefaultLimits() {
    Limits l;
    if (const char* v = std::getenv("CF_API_MAX_BYTES"); v != nullptr && *v != '\0') {
        std::string_view s(v);
        std::uint64_t n = 0;
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
        if (ec == std::errc{} && end == s.data() + s.size() && n > 0 && n <= (std::uint64_t{1} << 40U)) {
            l.maxBytes = static_cast<std::size_t>(n);
        }
    }
    return l;
}

Client::Client(Timeouts timeouts, Limits limits) : timeouts_(timeouts), limits_(limits) {}

void Client::notify(const std::string& line) const {
    if (notice_) notice_(line);
}

QueryResult Client::query(const std::string& url, std::string_view auth, std::string_view email) const {
    QueryResult out;
    if (unsafeHeaderValue(auth) || unsafeHeaderValue(email)) {
        out.failure = Failure{Step::Building, "the key or the e-mail address holds a line break or NUL"};
        return out;
    }
    const auto headers = authHeaders(auth, email);
    const auto noticeFn = [this](const std::string& line) { notify(line); };
    Transfer transfer(timeouts_, limits_);
    DNSRecords all;
    std::vector<RecordEntry> previous;
    std::int64_t lastPage = 1;
    auto fail = [&](Step step, std::string error) {
        out.failure = Failure{step, std::move(error)};
        out.Errors.clear();
        return out;
    };
    for (std::int64_t page = 1; page <= lastPage; ++page) {
        // The first request carries no query string at all.
        const std::string pageURL = page == 1 ? url : url + "?page=" + std::to_string(page);
        const std::string where = page == 1 ? "" : "page " + std::to_string(page) + ": ";
        Exchange x = withRetries(transfer, limits_, noticeFn, where, "GET", pageURL, headers, {}, false);
        out.Status = x.status;
        out.Connections += x.connects;
        if (x.failure) return fail(x.failure->step, where + x.failure->Error);
        // The body's spare capacity is the parser's padding when there is enough.
        DecodeResult d = DecodeDNSRecords(*x.body, DecodeLimits{limits_.maxRecords - all.Result.size()},
                                          x.body->capacity() - x.body->size());
        *x.body = std::string();
        if (d.TooMany && success2xx(x.status)) {
            return fail(Step::Paging, where + "more than " + std::to_string(limits_.maxRecords) + " entries");
        }
        if (!success2xx(x.status) || (d.ok() && d.Answer.Success != true)) {
            // A refusal, judged whole: whatever "result" it holds is not used.
            out.Refused = true;
            out.RefusedPage = static_cast<int>(page);
            if (d.ok()) {
                out.Success = d.Answer.Success;
                out.Errors = std::move(d.Answer.Errors);
            }
            return out;
        }
        if (!d.ok()) return fail(Step::Decoding, where + d.Error);
        out.Pages = static_cast<int>(page);
        auto& entries = d.Answer.Records.Result;
        if (page == 1) {
            if (d.Answer.Info && d.Answer.Info->TotalPages > 1) {
                lastPage = d.Answer.Info->TotalPages;
                if (lastPage > limits_.maxPages) {
                    return fail(Step::Paging, "the answer announces " + std::to_string(lastPage) +
                                                  " pages, more than the " + std::to_string(limits_.maxPages) +
                                                  " a query reads");
                }
            }
        } else {
            // A server that ignores "?page=" or goes round in circles would
            // otherwise hand out the same entries again and again.
            if (d.Answer.Info && d.Answer.Info->Page != 0 && d.Answer.Info->Page != page) {
                return fail(Step::Paging,
                            where + "the answer calls itself page " + std::to_string(d.Answer.Info->Page));
            }
            if (entries == previous) {
                return fail(Step::Paging, where + "the same entries as page " + std::to_string(page - 1));
            }
        }
        if (all.Result.size() + entries.size() > limits_.maxRecords) {
            return fail(Step::Paging, where + "more than " + std::to_string(limits_.maxRecords) + " entries");
        }
        all.Result.insert(all.Result.end(), entries.begin(), entries.end());
        if (page < lastPage) previous = std::move(entries);
        if (page % 10 == 0 && page < lastPage) {
            notify("page " + std::to_string(page) + " of " + std::to_string(lastPage));
        }
    }
    out.Records = std::move(all);
    return out;
}

QueryResult Client::ListZones(std::string_view cloudflareURL, std::string_view auth, std::string_view email) const {
    return query(ZoneListURL(cloudflareURL), auth, email);
}

QueryResult Client::ListRecords(std::string_view cloudflareURL, std::string_view zoneID, std::string_view auth,
                                std::string_view email) const {
    return query(RecordListURL(cloudflareURL, zoneID), auth, email);
}

PostResult Client::send(const char* method, std::string_view url, std::optional<std::string_view> body,
                        std::string_view auth, std::string_view email) const {
    PostResult out;
    if (unsafeHeaderValue(auth) || unsafeHeaderValue(email)) {
        out.failure = Failure{Step::Building, "the key or the e-mail address holds a line break or NUL"};
        return out;
    }
    std::vector<std::string> headers;
    if (body) headers.emplace_back("Content-Type: application/json");
    for (auto& h : authHeaders(auth, email)) headers.push_back(std::move(h));
    Transfer transfer(timeouts_, limits_);
    Exchange x = withRetries(
        transfer, limits_, [this](const std::string& line) { notify(line); }, "", method, std::string(url), headers,
        body.value_or(""), body.has_value());
    out.Status = x.status;
    out.failure = std::move(x.failure);
    out.Body = std::move(x.body);
    return out;
}

PostResult Client::CreateRecord(std::string_view url, std::string_view body, std::string_view auth,
                                std::string_view email) const {
    return send("POST", url, body, auth, email);
}

PostResult Client::UpdateRecord(std::string_view url, std::string_view body, std::string_view auth,
                                std::string_view email) const {
    return send("PUT", url, body, auth, email);
}

PostResult Client::DeleteRecord(std::string_view url, std::string_view auth, std::string_view email) const {
    return send("DELETE", url, std::nullopt, auth, email);
}

}  // namespace cloudflare
