#include "cloudflare/client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "cloudflare/endpoint.hpp"

namespace cloudflare {

std::string_view StepName(Step step) {
    switch (step) {
        case Step::Building: return "building the request";
        case Step::Sending: return "sending the request";
        case Step::Reading: return "reading the answer";
        case Step::Decoding: return "decoding the answer";
    }
    return "unknown step";
}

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

// curl_global_init is run once, before the first handle, whatever thread asks.
void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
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

size_t collect(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

struct Exchange {
    std::optional<std::string> body;
    std::optional<Failure> failure;
    long status = 0;
};

// One request on a fresh easy handle. headers are "Name: value" lines.
Exchange perform(const Timeouts& timeouts, const char* method, const std::string& url,
                 const std::vector<std::string>& headers, std::string_view body, bool hasBody) {
    Exchange x;
    auto building = [&](std::string error) {
        x.failure = Failure{Step::Building, std::move(error)};
        return x;
    };
    if (url.empty()) return building("no API endpoint (see CF_API_ENDPOINT)");
    globalInit();
    // Parsing here lets a URL curl cannot use fail before anything is sent.
    std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
    if (!parsed) return building("out of memory");
    if (CURLUcode uc = curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0); uc != CURLUE_OK) {
        return building(std::string(curl_url_strerror(uc)) + ": " + url);
    }
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy) return building("curl_easy_init failed");
    CURL* h = easy.get();
    std::unique_ptr<curl_slist, ListDeleter> list;
    for (const std::string& line : headers) {
        curl_slist* next = curl_slist_append(list.get(), line.c_str());
        if (next == nullptr) return building("out of memory");
        (void)list.release();
        list.reset(next);
    }
    // Without this curl would add "Expect: 100-continue" to large bodies.
    if (hasBody) {
        curl_slist* next = curl_slist_append(list.get(), "Expect:");
        if (next == nullptr) return building("out of memory");
        (void)list.release();
        list.reset(next);
    }
    char errorBuffer[CURL_ERROR_SIZE] = {};
    std::string answer;
    CURLcode rc = CURLE_OK;
    auto set = [&](auto option, auto value) {
        if (rc == CURLE_OK) rc = curl_easy_setopt(h, option, value);
    };
    set(CURLOPT_ERRORBUFFER, errorBuffer);
    set(CURLOPT_CURLU, parsed.get());
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts.connect.count()));
    set(CURLOPT_TIMEOUT_MS, static_cast<long>(timeouts.whole.count()));
    set(CURLOPT_HTTPHEADER, list.get());
    set(CURLOPT_WRITEFUNCTION, &collect);
    set(CURLOPT_WRITEDATA, &answer);
    if (const char* bundle = std::getenv("CURL_CA_BUNDLE"); bundle != nullptr && *bundle != '\0') {
        set(CURLOPT_CAINFO, bundle);
    }
    if (std::string_view(method) == "DELETE") {
        set(CURLOPT_CUSTOMREQUEST, method);
    } else if (hasBody) {
        set(CURLOPT_POST, 1L);
        // PUT with a body in memory: curl's own PUT would read it from a callback.
        if (std::string_view(method) != "POST") set(CURLOPT_CUSTOMREQUEST, method);
        set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        // Never a null pointer: curl would then read the body from stdin.
        set(CURLOPT_POSTFIELDS, body.empty() ? "" : body.data());
    } else {
        set(CURLOPT_HTTPGET, 1L);
    }
    if (rc != CURLE_OK) return building(curl_easy_strerror(rc));

    rc = curl_easy_perform(h);
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &x.status);
    if (rc != CURLE_OK) {
        std::string error = errorBuffer[0] != '\0' ? std::string(errorBuffer) : curl_easy_strerror(rc);
        // Once a status line has arrived the request was sent: what failed
        // is reading the answer.
        x.failure = Failure{x.status != 0 ? Step::Reading : Step::Sending, std::move(error)};
        return x;
    }
    x.body = std::move(answer);
    return x;
}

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

}  // namespace

Timeouts DefaultTimeouts() {
    Timeouts t;
    if (auto v = secondsFromEnv("CF_API_CONNECT_TIMEOUT")) t.connect = *v;
    if (auto v = secondsFromEnv("CF_API_TIMEOUT")) t.whole = *v;
    return t;
}

Client::Client(Timeouts timeouts) : timeouts_(timeouts) {}

QueryResult Client::query(const std::string& url, std::string_view auth, std::string_view email) const {
    QueryResult out;
    if (unsafeHeaderValue(auth) || unsafeHeaderValue(email)) {
        out.failure = Failure{Step::Building, "the key or the e-mail address holds a line break or NUL"};
        return out;
    }
    const auto headers = authHeaders(auth, email);
    DNSRecords all;
    std::int64_t lastPage = 1;
    std::int64_t page = 1;
    for (int fetched = 0;; ++fetched) {
        // The first request carries no query string at all.
        std::string pageURL = fetched == 0 ? url : url + "?page=" + std::to_string(page);
        std::string where = fetched == 0 ? "" : "page " + std::to_string(page) + ": ";
        Exchange x = perform(timeouts_, "GET", pageURL, headers, {}, false);
        if (fetched == 0) out.Status = x.status;
        if (x.failure) {
            x.failure->Error = where + x.failure->Error;
            out.failure = std::move(x.failure);
            out.Errors.clear();
            return out;
        }
        DecodeResult d = DecodeDNSRecords(*x.body);
        if (!d.ok()) {
            out.failure = Failure{Step::Decoding, where + d.Error};
            out.Errors.clear();
            return out;
        }
        out.Pages = fetched + 1;
        if (fetched == 0) {
            if (d.Answer.Success == false) out.Errors = std::move(d.Answer.Errors);
            if (d.Answer.Info) {
                page = std::max<std::int64_t>(1, d.Answer.Info->Page);
                lastPage = d.Answer.Info->TotalPages;
            }
        } else if (d.Answer.Success == false) {
            // A later page refused (rate limit, expired key): returning the
            // pages before it would pass off part of the list as all of it.
            std::string error = where + "the API answered success false";
            for (const APIError& e : d.Answer.Errors) {
                error += "; " + std::to_string(e.Code) + ": " + e.Message;
            }
            out.failure = Failure{Step::Decoding, std::move(error)};
            out.Errors.clear();
            return out;
        }
        auto& entries = d.Answer.Records.Result;
        if (all.Result.empty()) {
            all.Result = std::move(entries);
        } else {
            all.Result.insert(all.Result.end(), std::make_move_iterator(entries.begin()),
                              std::make_move_iterator(entries.end()));
        }
        if (page >= lastPage) break;
        if (out.Pages >= MaxPages) {
            out.Truncated = true;
            break;
        }
        ++page;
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
    Exchange x = perform(timeouts_, method, std::string(url), headers, body.value_or(""), body.has_value());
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
