// The client against the real sandbox on a free loopback port: real sockets,
// real TLS, the requests checked as the sandbox saw them.
#include <curl/curl.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cloudflare/body.hpp"
#include "cloudflare/client.hpp"
#include "cloudflare/endpoint.hpp"
#include "cloudflare/json.hpp"
#include "cloudflare/records.hpp"

// POSIX leaves the declaration of environ to the program; the constructor below copies it to build
// the child's environment.
extern char** environ;

namespace {

using namespace std::chrono_literals;
using cloudflare::Client;
using cloudflare::Step;

// One cf-sandbox process, started with the given options, ended with SIGTERM.
class Sandbox {
public:
    // Returns only once the sandbox has printed its ready line, has closed its output or the 30
    // second wait is over. Nothing is thrown on failure: a pipe or spawn that fails leaves
    // settings_ empty, so each test asserts ready() before using the rest.
    explicit Sandbox(std::vector<std::string> options) {
        // Port 0 lets the kernel pick a free port, so sandboxes of parallel test runs do not
        // collide. The port chosen comes back in CF_API_ENDPOINT.
        std::vector<std::string> args{CF_SANDBOX, "--port", "0"};
        args.insert(args.end(), options.begin(), options.end());
        // These pointers go into the strings of args, so args must not be changed or destroyed
        // before posix_spawn has returned. The same holds for envp and env.
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        int out[2];
        // Close-on-exec keeps both original pipe ends out of the child. The copy made by adddup2
        // on descriptor 1 does not inherit that flag, so the child keeps just its standard output.
        if (pipe2(out, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e)
            env.emplace_back(*e);
#ifdef BREL_TSAN_BUILD
        // The sandbox stands on the system's HTTP library, which is not built
        // for the thread sanitizer: its reports would be about that code.
        for (auto& e : env) {
            if (e.starts_with("TSAN_OPTIONS="))
                e += ":report_bugs=0";
        }
#endif
        std::vector<char*> envp;
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        // posix_spawn returns an error number and does not set errno. The destructor signals pid_
        // only when it is positive, so a failed start must leave it at -1: kill with 0 or -1 would
        // reach other processes.
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        // The parent's write end has to go before reading starts. While it is open, a sandbox that
        // dies early would never give end of file, and readSettings would wait out its full
        // deadline.
        close(out[1]);
        readSettings(out[0]);
        close(out[0]);
    }
    ~Sandbox() {
        if (pid_ <= 0)
            return;
        kill(pid_, SIGTERM);
        // The client keeps its connections open for the next request, and
        // the sandbox waits for idle keep-alive connections before it ends.
        int status = 0;
        // Waits up to 20 times 5 ms, about 100 ms, for a normal end, then falls through to
        // SIGKILL.
        for (int i = 0; i < 20 && waitpid(pid_, &status, WNOHANG) == 0; ++i)
            usleep(5000);
        // If the loop has already reaped the child, this call returns -1 for lack of a child, not
        // 0, and the kill is skipped. A process id that was reaped is therefore not signalled
        // again.
        if (waitpid(pid_, &status, WNOHANG) == 0) {
            kill(pid_, SIGKILL);
            // A blocking wait after SIGKILL, so that no zombie is left behind for the rest of the
            // test run.
            waitpid(pid_, &status, 0);
        }
    }
    // The object owns a process: a copy would signal and reap the same pid a second time.
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    bool ready() const { return settings_.count("CF_SANDBOX_READY") == 1; }
    // An unknown name gives an empty string, the same as a setting that was printed empty; ready()
    // is the way to tell whether the sandbox came up.
    std::string get(const std::string& name) const {
        auto it = settings_.find(name);
        return it == settings_.end() ? "" : it->second;
    }
    std::string base() const { return cloudflare::ParseEndpoint(get("CF_API_ENDPOINT")).cloudflareURL; }
    std::string key() const { return get("CF_API_KEY"); }
    std::string email() const { return get("CF_API_EMAIL"); }

    // A control request; returns the answer body.
    std::string control(const std::string& method, const std::string& pathAndQuery) const {
        std::string url = get("CF_API_ENDPOINT");
        if (!url.starts_with("http://"))
            url = "https://" + url;
        url += pathAndQuery;
        CURL* h = curl_easy_init();
        std::string body;
        curl_easy_setopt(h, CURLOPT_URL, url.c_str());
        // CURLOPT_CUSTOMREQUEST changes just the method word. For a POST the empty
        // CURLOPT_POSTFIELDS is needed too, so that curl sends a real POST with a body of length
        // zero.
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
        if (method == "POST")
            curl_easy_setopt(h, CURLOPT_POSTFIELDS, "");
        // libcurl copies string options, so the temporary returned by get() may die at the end of
        // this statement. Setting the bundle on the handle also makes control requests independent
        // of the environment variable that the TLS test sets and clears.
        curl_easy_setopt(h, CURLOPT_CAINFO, get("CURL_CA_BUNDLE").c_str());
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, 10000L);
        // curl_easy_setopt is variadic, so the unary plus is needed to turn the lambda into a
        // plain function pointer. Returning less than s * n would make curl abort the transfer.
        curl_easy_setopt(
            h, CURLOPT_WRITEFUNCTION, +[](char* d, size_t s, size_t n, void* u) {
                static_cast<std::string*>(u)->append(d, s * n);
                return s * n;
            });
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
        curl_easy_perform(h);
        curl_easy_cleanup(h);
        return body;
    }
    // The query picks the fault and its reach. For example, "mode=429&retry_after=0&count=3"
    // answers three requests with 429, and "skip=2" lets two requests through first.
    void fault(const std::string& query) const { control("POST", "/__sandbox/faults?" + query); }

    // The requests the sandbox saw, re-read through our own decoder's
    // re-indenting so tests compare plain texts.
    std::string requests() const { return control("GET", "/__sandbox/requests"); }

private:
    // Collects output until the ready line arrives, then splits all of it into NAME=value pairs.
    // End of file or the deadline ends the wait as well, and whatever was read by then is still
    // parsed.
    void readSettings(int fd) {
        std::string text;
        auto deadline = std::chrono::steady_clock::now() + 30s;
        while (text.find("CF_SANDBOX_READY=1\n") == std::string::npos &&
               std::chrono::steady_clock::now() < deadline) {
            pollfd p{fd, POLLIN, 0};
            // The one second limit brings the loop back to its deadline check even when the
            // sandbox prints nothing. An interrupted poll is simply tried again.
            if (poll(&p, 1, 1000) <= 0)
                continue;
            char buffer[512];
            ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            text.append(buffer, static_cast<std::size_t>(n));
        }
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            // A last line without its newline may be cut off in the middle, so it is dropped.
            if (end == std::string::npos)
                break;
            std::string line = text.substr(start, end - start);
            start = end + 1;
            // Splits at the first equals sign, so a value may itself contain more of them. Lines
            // without one are not settings and are skipped.
            std::size_t eq = line.find('=');
            if (eq != std::string::npos)
                settings_[line.substr(0, eq)] = line.substr(eq + 1);
        }
    }

    // Stays -1 until a child has been started; the destructor does nothing in that case.
    pid_t pid_ = -1;
    std::map<std::string, std::string> settings_;
};

// Short limits so the time-out cases end quickly.
Client quickClient() { return Client(cloudflare::Timeouts{2000ms, 1500ms}); }

// Holds 250 records, which makes three pages of 100 for the paging tests.
const std::string orgZone = "example.org";

// Looks the id up by listing the zones, and gives an empty string if the listing fails or the name
// is missing. The lookup shows up in the sandbox's request log and uses up a pending fault, so
// call it before clearing the log or setting a fault.
std::string zoneID(const Sandbox& s, const std::string& name) {
    auto zones = quickClient().ListZones(s.base(), s.key(), s.email());
    if (!zones.Records)
        return {};
    for (const auto& z : zones.Records->Result) {
        if (z.Name == name)
            return z.ID;
    }
    return {};
}

// Advances by one character after each hit, so overlapping matches count too: "aa" occurs twice in
// "aaa".
std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Both variables are read as seconds, with fractions allowed. They are cleared again at the end,
// since the environment is shared with every later test in this process.
TEST(Timeouts, DefaultsAndTheirSettings) {
    struct Case {
        const char* connect;
        const char* whole;
        std::chrono::milliseconds wantConnect, wantWhole;
    };
    // "0.25" becomes 250 ms. "0.0001" would be a tenth of a millisecond and becomes 1 ms, so a
    // tiny setting does not turn into zero. "86400", exactly one day, is the largest value taken;
    // one second more falls back to the default.
    const std::vector<Case> cases = {
        {nullptr, nullptr, 10000ms, 30000ms}, {"2", "0.25", 2000ms, 250ms},
        {"0.0001", "86400", 1ms, 86400000ms}, {"0", "-1", 10000ms, 30000ms},  // not positive: ignored
        {"abc", "5s", 10000ms, 30000ms},                                      // not a number: ignored
        {"", "86401", 10000ms, 30000ms},                                      // empty, beyond a day: ignored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.connect ? c.connect : "unset") + " / " + (c.whole ? c.whole : "unset"));
        // A null value removes the variable, which keeps "not set" apart from "set but empty".
        auto set = [](const char* name, const char* value) {
            if (value == nullptr) {
                ::unsetenv(name);
            } else {
                ::setenv(name, value, 1);
            }
        };
        set("CF_API_CONNECT_TIMEOUT", c.connect);
        set("CF_API_TIMEOUT", c.whole);
        auto t = cloudflare::DefaultTimeouts();
        EXPECT_EQ(t.connect, c.wantConnect);
        EXPECT_EQ(t.whole, c.wantWhole);
    }
    ::unsetenv("CF_API_CONNECT_TIMEOUT");
    ::unsetenv("CF_API_TIMEOUT");
}

// Makes one zone listing, one record listing and one creation. The counts of 3 further down follow
// from that and must change with any call added here.
TEST(Client, SendsExactlyTheRequestsOfTheAPI) {
    Sandbox s({"--http"});
    ASSERT_TRUE(s.ready());
    Client client = quickClient();
    auto zones = client.ListZones(s.base(), s.key(), s.email());
    ASSERT_TRUE(zones.Records) << zones.failure->Error;
    EXPECT_EQ(zones.Records->Result.size(), 4u);
    EXPECT_EQ(zones.Status, 200);
    EXPECT_TRUE(zones.Errors.empty());
    std::string id = zones.Records->Result.at(0).ID;
    auto records = client.ListRecords(s.base(), id, s.key(), s.email());
    ASSERT_TRUE(records.Records);
    EXPECT_EQ(records.Records->Result.size(), 6u);
    // The arguments are content, name, type, ttl and proxied, in that order.
    const std::string body = cloudflare::RequestBody("192.0.2.80", "new", "A", 3600, false);
    auto created = client.CreateRecord(cloudflare::RecordCreateURL(s.base(), id), body, s.key(), s.email());
    ASSERT_TRUE(created.Body);
    EXPECT_EQ(created.Status, 200);
    EXPECT_NE(created.Body->find("\"success\":true"), std::string::npos) << *created.Body;

    std::string seen = s.requests();
    // The log shows the key as 37 asterisks, the length of the well-formed wrong key in the
    // refusal test below.
    const std::string masked = "\"" + std::string(37, '*') + "\"";
    // The closing quote and comma after the path are part of the match, so an added slash or query
    // would fail it. Listing records ends in a slash; listing zones and creating a record do not.
    EXPECT_NE(seen.find(R"({"method": "GET", "path": "/client/v4/zones", )"), std::string::npos) << seen;
    EXPECT_NE(seen.find(R"({"method": "GET", "path": "/client/v4/zones/)" + id + R"(/dns_records/", )"),
              std::string::npos);
    EXPECT_NE(seen.find(R"({"method": "POST", "path": "/client/v4/zones/)" + id + R"(/dns_records", )"),
              std::string::npos);
    // Each header once per request; the key never in clear.
    EXPECT_EQ(count(seen, R"(["X-Auth-Key", )" + masked + "]"), 3u);
    EXPECT_EQ(count(seen, R"(["X-Auth-Email", "sandbox@example.com"])"), 3u);
    // Just the POST has a body, so just one of the three requests names a content type.
    EXPECT_EQ(count(seen, R"(["Content-Type", "application/json"])"), 1u);
    EXPECT_EQ(count(seen, "\"auth_ok\": true"), 3u);
    // libcurl may add an Expect header to a POST by itself, which would make the client wait for
    // an interim answer before sending the body.
    EXPECT_EQ(count(seen, "Expect"), 0u);
    EXPECT_EQ(seen.find(s.key()), std::string::npos);
    // The log holds the body as a JSON string, so the sent text has to be quoted and escaped in
    // the same way before it can be found there.
    std::string quotedBody;
    cloudflare::AppendJSONString(quotedBody, body);
    EXPECT_NE(seen.find("\"body\": " + quotedBody), std::string::npos);
    // The log file holds the same, one line per request, the key masked.
    std::ifstream file(s.get("CF_SANDBOX_LOG"));
    // The lines are joined without separators; the number of lines is checked on its own.
    std::string line, all;
    int lines = 0;
    while (std::getline(file, line)) {
        ++lines;
        all += line;
    }
    EXPECT_EQ(lines, 3);
    EXPECT_EQ(count(all, masked), 3u);
    EXPECT_EQ(all.find(s.key()), std::string::npos);
}

TEST(Sandbox, SeedsFromAFileAndLogsFaultedRequests) {
    // mkstemp writes the chosen name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char path[] = "/tmp/cf-sandbox-data-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // The second zone has neither id nor records, and the record has no id, so the sandbox must
    // cope with entries that leave these out.
    const std::string data =
        R"({"zones": [{"id": "z1", "name": "example.com", "records": [)"
        R"({"type": "A", "name": "www", "content": "192.0.2.10", "ttl": 300, "proxied": true}]},)"
        R"( {"name": "example.net"}]})";
    ASSERT_EQ(write(fd, data.data(), data.size()), static_cast<ssize_t>(data.size()));
    close(fd);
    Sandbox s({"--http", "--data", path});
    // Relies on the sandbox having read its data by the time it prints the ready line, which the
    // constructor waits for. Removing the file before the assertion leaves nothing in /tmp when
    // the start fails.
    unlink(path);
    ASSERT_TRUE(s.ready());
    auto zones = quickClient().ListZones(s.base(), s.key(), s.email());
    ASSERT_TRUE(zones.Records);
    ASSERT_EQ(zones.Records->Result.size(), 2u);
    EXPECT_EQ(zones.Records->Result[0].ID, "z1");
    EXPECT_EQ(zones.Records->Result[1].Name, "example.net");
    auto records = quickClient().ListRecords(s.base(), "z1", s.key(), s.email());
    ASSERT_TRUE(records.Records);
    ASSERT_EQ(records.Records->Result.size(), 1u);
    const auto& r = records.Records->Result[0];
    // The name "www" from the file comes back completed with its zone. The file gives no record
    // id, so the expected line takes the one in the answer.
    EXPECT_EQ(cloudflare::RecordLine(r), "{" + r.ID + " A www.example.com 192.0.2.10 true true 300}");
    s.fault("mode=html");
    (void)quickClient().ListZones(s.base(), s.key(), s.email());
    // Two listings and the faulted one. A total of three also shows that the client does not
    // repeat a request answered with 502.
    EXPECT_EQ(count(s.requests(), "\"method\""), 3u);
}

TEST(Client, PagesThroughEveryPageInOrder) {
    struct Case {
        const char* name;
        std::vector<std::string> options;
        bool zones;
        std::size_t entries;
        int pages;
    };
    // 250 records at 100 a page make pages of 100, 100 and 50; 4 zones at 1 a page make 4 pages.
    const std::vector<Case> cases = {
        {"250 records, 100 a page", {"--http"}, false, 250, 3},
        {"4 zones, 1 a page", {"--http", "--zones-per-page", "1"}, true, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox s(c.options);
        ASSERT_TRUE(s.ready());
        std::string id = zoneID(s, orgZone);
        // zoneID has listed the zones already, which takes four requests when there is one zone a
        // page. Clearing the log leaves just the listing under test to be counted.
        s.control("DELETE", "/__sandbox/requests");
        Client client = quickClient();
        auto r = c.zones ? client.ListZones(s.base(), s.key(), s.email())
                         : client.ListRecords(s.base(), id, s.key(), s.email());
        ASSERT_TRUE(r.Records) << r.failure->Error;
        EXPECT_EQ(r.Records->Result.size(), c.entries);
        EXPECT_EQ(r.Pages, c.pages);
        std::string seen = s.requests();
        std::string path = c.zones ? "/client/v4/zones" : "/client/v4/zones/" + id + "/dns_records/";
        // The first page is asked for without a page parameter; the loop below expects "?page=2"
        // and up for the others.
        EXPECT_NE(seen.find("\"path\": \"" + path + "\""), std::string::npos) << seen;
        for (int page = 2; page <= c.pages; ++page) {
            EXPECT_NE(seen.find("\"path\": \"" + path + "?page=" + std::to_string(page) + "\""),
                      std::string::npos);
        }
        // One request a page and no more: the client must not ask for a further page to find the
        // end.
        EXPECT_EQ(count(seen, "\"method\""), static_cast<std::size_t>(c.pages));
        if (!c.zones) {
            // In page order: host0 .. host249.
            for (std::size_t i = 0; i < r.Records->Result.size(); ++i) {
                // An assertion and not an expectation, so one shifted entry stops the test instead
                // of reporting up to 250 failures.
                ASSERT_EQ(r.Records->Result[i].Name, "host" + std::to_string(i) + ".example.org");
            }
        }
    }
}

// A listing is all or nothing: when page 3 fails, the records of pages 1 and 2 are not handed out
// as if they were the whole zone.
TEST(Client, ALaterPageThatFailsFailsTheCall) {
    struct Case {
        const char* fault;
        std::optional<Step> step;  // none: refused by the API
        long status;
    };
    // A fault ends in one of two ways. An error status from the server is a refusal with that
    // status; a 200 that cannot be decoded, or no answer at all, is a failure with a step. Silence
    // for 5000 ms outlasts quickClient's 1500 ms, so no status arrives and it stays 0.
    const std::vector<Case> cases = {
        {"mode=html", std::nullopt, 502},
        {"mode=broken", Step::Decoding, 200},
        {"mode=429&retry_after=0&count=3", std::nullopt, 429},
        {"mode=silent&ms=5000", Step::Sending, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        Sandbox s({"--http"});
        ASSERT_TRUE(s.ready());
        std::string id = zoneID(s, orgZone);
        // Set after the zone lookup, whose request would otherwise be counted by skip. Pages 1 and
        // 2 pass and page 3 meets the fault.
        s.fault(std::string(c.fault) + "&skip=2");
        auto r = quickClient().ListRecords(s.base(), id, s.key(), s.email());
        EXPECT_FALSE(r.Records.has_value());
        EXPECT_EQ(r.Status, c.status);
        if (c.step) {
            ASSERT_TRUE(r.failure.has_value());
            EXPECT_EQ(r.failure->step, *c.step);
            EXPECT_TRUE(r.failure->Error.starts_with("page 3: ")) << r.failure->Error;
        } else {
            EXPECT_TRUE(r.Refused);
            EXPECT_EQ(r.RefusedPage, 3);
        }
    }
}

// A refusal is an answer that arrived and said no: Refused is set and failure stays empty, so
// callers can tell it from a request that never got through.
TEST(Client, ErrorAnswersAreRefusalsWithTheirStatusAndErrors) {
    struct Case {
        const char* name;
        std::string key, email;
        long status;
        std::int64_t code;
    };
    Sandbox s({"--http"});
    ASSERT_TRUE(s.ready());
    // Built after the sandbox has started, because each case pairs one wrong value with the
    // sandbox's real key or address.
    const std::vector<Case> cases = {
        {"wrong key", std::string(37, 'a'), s.email(), 403, 9103},
        {"wrong e-mail address", s.key(), "other@example.com", 403, 9103},
        {"malformed key", "not-a-key", s.email(), 400, 6003},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = quickClient().ListZones(s.base(), c.key, c.email);
        EXPECT_FALSE(r.Records);
        EXPECT_FALSE(r.failure);
        EXPECT_TRUE(r.Refused);
        EXPECT_EQ(r.Status, c.status);
        ASSERT_EQ(r.Errors.size(), 1u);
        EXPECT_EQ(r.Errors[0].Code, c.code);
        EXPECT_FALSE(r.Errors[0].Message.empty());
    }
    // 429 on every try: refused with the last answer's errors.
    s.fault("mode=429&retry_after=0&count=3");
    // The fault covers three answers, enough for all the client's tries, and retry_after=0 asks
    // for no pause between them.
    auto limited = quickClient().ListZones(s.base(), s.key(), s.email());
    EXPECT_FALSE(limited.Records);
    EXPECT_TRUE(limited.Refused);
    EXPECT_EQ(limited.Status, 429);
    ASSERT_EQ(limited.Errors.size(), 1u);
    EXPECT_EQ(limited.Errors[0].Code, 971);
}

TEST(Client, AnswersThatAreNotJSONAreRefusedOrFailAtDecoding) {
    Sandbox s({"--http"});
    ASSERT_TRUE(s.ready());
    // An HTML page with status 502 is the API refusing; a 200 that is not
    // JSON fails at decoding.
    s.fault("mode=html");
    auto html = quickClient().ListZones(s.base(), s.key(), s.email());
    EXPECT_FALSE(html.Records);
    EXPECT_TRUE(html.Refused);
    EXPECT_EQ(html.Status, 502);
    // The page is not JSON, so there are no API errors to report; the status alone makes it a
    // refusal.
    EXPECT_TRUE(html.Errors.empty());
    s.fault("mode=broken");
    auto broken = quickClient().ListZones(s.base(), s.key(), s.email());
    EXPECT_FALSE(broken.Records);
    ASSERT_TRUE(broken.failure);
    EXPECT_EQ(broken.failure->step, Step::Decoding);
    // A failure on the first page has no page prefix, unlike the "page 3: " of a later one.
    EXPECT_FALSE(broken.failure->Error.starts_with("page"));
    for (const char* mode : {"html", "broken"}) {
        SCOPED_TRACE(mode);
        // The record creation returns such a body as received.
        s.fault(std::string("mode=") + mode);
        // CreateRecord does not decode the answer, so a body that is not JSON still counts as
        // received. It is formatJSON that finds it unreadable.
        auto p =
            quickClient().CreateRecord(cloudflare::RecordCreateURL(s.base(), "x"), "{}", s.key(), s.email());
        ASSERT_TRUE(p.Body);
        EXPECT_FALSE(cloudflare::formatJSON(*p.Body).ok());
    }
}

TEST(Client, TimeOutsEndASilentOrSlowServer) {
    Sandbox s({"--http"});
    ASSERT_TRUE(s.ready());
    s.fault("mode=silent&ms=10000");
    auto start = std::chrono::steady_clock::now();
    // The server stays silent for 10 seconds and the whole request may take 300 ms, so an end well
    // before 9 seconds must come from the client's own limit.
    auto r = Client(cloudflare::Timeouts{2000ms, 300ms}).ListZones(s.base(), s.key(), s.email());
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(r.Records);
    ASSERT_TRUE(r.failure);
    EXPECT_EQ(r.failure->step, Step::Sending);
    EXPECT_NE(r.failure->Error.find("timed out"), std::string::npos) << r.failure->Error;
    EXPECT_LT(took, 9s);  // ended by the client, not by the server giving up
    // A slow answer inside the limit is read normally.
    s.fault("mode=slow&ms=200");
    // The answer is held back 200 ms against a limit of 5000 ms, which leaves plenty of room on a
    // busy machine.
    auto slow = Client(cloudflare::Timeouts{2000ms, 5000ms}).ListZones(s.base(), s.key(), s.email());
    ASSERT_TRUE(slow.Records) << slow.failure->Error;
    EXPECT_EQ(slow.Records->Result.size(), 4u);
}

TEST(Client, ConnectionRefused) {
    // A port that was just free and has nothing listening on it.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so the port is 0 and bind picks a free one. Without a call to listen, connections to
    // it are refused.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    // Reads back the port that bind chose; this has to happen before the socket is closed.
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    std::string base = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/client/v4/zones/";
    auto r = quickClient().ListZones(base, "k", "e@example.com");
    EXPECT_FALSE(r.Records);
    ASSERT_TRUE(r.failure);
    EXPECT_EQ(r.failure->step, Step::Sending);
    // Leaves out the first letter so that both "Connect" and "connect" in curl's message match.
    EXPECT_NE(r.failure->Error.find("onnect"), std::string::npos) << r.failure->Error;
    auto p = quickClient().CreateRecord(base + "z/dns_records", "{}", "k", "e@example.com");
    EXPECT_FALSE(p.Body);
    ASSERT_TRUE(p.failure);
    EXPECT_EQ(p.failure->step, Step::Sending);
}

TEST(Client, TLSVerifiedAgainstTheBundleInCURL_CA_BUNDLE) {
    // Without --http the sandbox serves TLS with a certificate from its own CA.
    Sandbox s({});
    ASSERT_TRUE(s.ready());
    ASSERT_TRUE(s.base().starts_with("https://127.0.0.1:"));
    ::setenv("CURL_CA_BUNDLE", s.get("CURL_CA_BUNDLE").c_str(), 1);
    auto trusted = quickClient().ListZones(s.base(), s.key(), s.email());
    ASSERT_TRUE(trusted.Records) << trusted.failure->Error;
    EXPECT_EQ(trusted.Records->Result.size(), 4u);
    // Without it the system's bundle does not know the sandbox's CA.
    ::unsetenv("CURL_CA_BUNDLE");
    // Builds a new client after the variable is gone. The request then stops at the certificate
    // check, which is reported under the Sending step like other transport errors.
    auto refused = quickClient().ListZones(s.base(), s.key(), s.email());
    EXPECT_FALSE(refused.Records);
    ASSERT_TRUE(refused.failure);
    EXPECT_EQ(refused.failure->step, Step::Sending);
    EXPECT_NE(refused.failure->Error.find("certificate"), std::string::npos) << refused.failure->Error;
}

TEST(Client, RefusesToBuildUnsafeOrUnusableRequests) {
    Sandbox s({"--http"});
    ASSERT_TRUE(s.ready());
    struct Case {
        const char* name;
        std::string base, key, email;
    };
    // The NUL case passes its length, since a string built from the literal alone would end before
    // the NUL. The empty base is what ParseEndpoint leaves behind when it refuses an endpoint.
    const std::vector<Case> cases = {
        {"line break in the key", s.base(), "k\r\nX-Evil: 1", s.email()},
        {"line break in the e-mail address", s.base(), s.key(), "a@example.com\nX: y"},
        {"NUL in the key", s.base(), std::string("k\0x", 3), s.email()},
        {"refused endpoint", "", s.key(), s.email()},
        {"space in the URL", "http://127.0.0.1:1/a b/", s.key(), s.email()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = quickClient().ListZones(c.base, c.key, c.email);
        EXPECT_FALSE(r.Records);
        ASSERT_TRUE(r.failure);
        EXPECT_EQ(r.failure->step, Step::Building);
        // Creation takes a complete URL, so it is checked with the same bad values as the listing.
        // With the empty base this becomes "z/dns_records", which has no host.
        auto p = quickClient().CreateRecord(c.base + "z/dns_records", "{}", c.key, c.email);
        ASSERT_TRUE(p.failure);
        EXPECT_EQ(p.failure->step, Step::Building);
    }
    // A zone id goes into the URL unchanged, so one that would break the
    // request line is refused by curl's parser.
    for (const char* id : {"a\r\nX: y", "a b", "a\tb"}) {
        SCOPED_TRACE(id);
        auto r = quickClient().ListRecords(s.base(), id, s.key(), s.email());
        ASSERT_TRUE(r.failure);
        EXPECT_EQ(r.failure->step, Step::Building);
    }
    // An empty log proves that nothing was sent. This test must therefore not look up a zone id
    // through zoneID, as that would leave a request here.
    EXPECT_EQ(s.requests(), "[]");
}

// The client does not check the id itself: an empty one gives a path with two slashes in a row,
// and the refusal comes from the server.
TEST(Client, EmptyZoneIDIsSentAsGiven) {
    Sandbox s({"--http"});
    ASSERT_TRUE(s.ready());
    auto r = quickClient().ListRecords(s.base(), "", s.key(), s.email());
    EXPECT_FALSE(r.Records);
    EXPECT_TRUE(r.Refused);
    ASSERT_FALSE(r.Errors.empty());
    EXPECT_EQ(r.Errors[0].Code, 7003);
    EXPECT_NE(s.requests().find("\"path\": \"/client/v4/zones//dns_records/\""), std::string::npos);
}

TEST(Sandbox, ValidatesNewRecordsLikeTheAPI) {
    Sandbox s({"--http"});
    ASSERT_TRUE(s.ready());
    std::string id = zoneID(s, "example.com");
    struct Case {
        const char* name;
        std::string body;
        long status;
        std::string part;  // expected in the answer
    };
    // The cases share one sandbox and run in order: "identical record" is refused only because the
    // case before it has stored the same body. A ttl may be 1 or lie between 60 and 86400.
    const std::vector<Case> cases = {
        {"accepted", cloudflare::RequestBody("192.0.2.99", "www2", "A", 3600, true), 200,
         R"("name":"www2.example.com")"},
        {"identical record", cloudflare::RequestBody("192.0.2.99", "www2", "A", 3600, true), 400, "81057"},
        {"no type", R"({"name": "a", "content": "x"})", 400, "9020"},
        {"unknown type", cloudflare::RequestBody("x", "a", "BOGUS", 3600, false), 400, "9020"},
        {"no name", R"({"type": "TXT", "content": "x"})", 400, "9009"},
        {"no content", R"({"type": "TXT", "name": "a"})", 400, "9008"},
        {"TXT cannot be proxied", cloudflare::RequestBody("x", "t", "TXT", 3600, true), 400, "9004"},
        {"ttl below 60", cloudflare::RequestBody("x", "t", "TXT", 30, false), 400, "9021"},
        {"ttl above a day", cloudflare::RequestBody("x", "t", "TXT", 86401, false), 400, "9021"},
        {"ttl 1 is automatic", cloudflare::RequestBody("x", "t1", "TXT", 1, false), 200, R"("ttl":1)"},
        {"not an IPv4 address", cloudflare::RequestBody("2001:db8::1", "v4", "A", 3600, false), 400, "9005"},
        {"quotes kept", cloudflare::RequestBody("\"v=spf1 -all\"", "spf", "TXT", 3600, false), 200,
         R"("content":"\"v=spf1 -all\"")"},
        {"comment kept", cloudflare::RequestBody("192.0.2.7", "c", "A", 60, false), 200,
         R"("comment":"BREL DNS Control Panel")"},
        {"not JSON", "{", 400, "9207"},
        {"empty body", "", 400, "9207"},
        {"ttl as text", R"({"type": "A", "name": "a", "content": "192.0.2.1", "ttl": "60"})", 400, "9207"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p =
            quickClient().CreateRecord(cloudflare::RecordCreateURL(s.base(), id), c.body, s.key(), s.email());
        // A 400 still carries a body. It is missing only when the request itself failed.
        ASSERT_TRUE(p.Body) << p.failure->Error;
        EXPECT_EQ(p.Status, c.status) << *p.Body;
        EXPECT_NE(p.Body->find(c.part), std::string::npos) << *p.Body;
    }
    // Stored: the record list now holds the accepted ones.
    auto after = quickClient().ListRecords(s.base(), id, s.key(), s.email());
    ASSERT_TRUE(after.Records);
    // Six records from the start plus the four cases answered with 200. A new accepted case has to
    // raise the second number.
    EXPECT_EQ(after.Records->Result.size(), 6u + 4u);
}

}  // namespace
