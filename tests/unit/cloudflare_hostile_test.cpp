// Hostile answers from a fake server, one row each: the one line the panel
// prints for it, no hang, peak memory bounded by the answer limit, no crash.
// With BREL_HOSTILE_TABLE=<file> the rows are written there as a Markdown
// table (line, peak memory, time) for docs/RELIABILITY.md.
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cloudflare/client.hpp"
#include "cloudflare/endpoint.hpp"
#include "cloudflare/json.hpp"
#include "cloudflare/printable.hpp"
#include "gui/examples/cloudflare/report.hpp"
#include "tests/fixtures/fake_api/fake_server.hpp"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool sanitized = true;  // shadow memory and quarantines: peaks say nothing
#else
constexpr bool sanitized = false;
#endif

namespace {

using namespace std::chrono_literals;
using fakeapi::Conn;
using fakeapi::Request;

// Unit of the rows' answer limits and of the bodies the handlers send; 64 * MiB is the 67108864 in
// the wanted lines.
constexpr std::size_t MiB = 1U << 20U;

// Reads one number from the process status text. The field is given with its colon ("VmRSS:"), so
// the prefix match is exact; strtoul then skips the blanks after it and stops at the unit. A field
// that isn't found gives 0.
std::size_t statusKiB(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(field, 0) == 0)
            return std::strtoul(line.c_str() + std::strlen(field), nullptr, 10);
    }
    return 0;
}

// Peak resident memory from here on: the kernel's high-water mark is reset
// to the current size.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The page number a request asks for (1 without "?page=").
std::int64_t pageOf(const Request& r) {
    // The 6 is the length of "?page=", so parsing starts at the first digit: "...?page=12" gives
    // 12. The search includes the question mark, so the number is found only where page is the
    // first query parameter.
    auto at = r.target.find("?page=");
    return at == std::string::npos ? 1 : std::strtoll(r.target.c_str() + at + 6, nullptr, 10);
}

// One DNS record as JSON. The number goes into both id and name (1 gives r1 and h1.example.com),
// so entries with different numbers differ, and a wanted line can tell which page an entry came
// from.
std::string entry(int i) {
    return R"({"id":"r)" + std::to_string(i) + R"(","type":"A","name":"h)" + std::to_string(i) +
           R"(.example.com","content":"192.0.2.1","proxied":false,"proxiable":true,"ttl":300})";
}

// Wraps ready-made entries in a successful list answer. The page number and the total are whatever
// the caller claims, which lets a row announce a billion pages or misname its own page.
std::string page(std::int64_t number, std::int64_t total, const std::string& entries) {
    return R"({"result":[)" + entries + R"(],"result_info":{"page":)" + std::to_string(number) +
           R"(,"per_page":1,"total_pages":)" + std::to_string(total) + R"(},"success":true,"errors":[]})";
}

// About 1 MB of gzip that inflates to 1 GiB of zeros: one 16 MiB block
// compressed once, flushed so that it stands alone, and repeated.
std::string gzipBomb() {
    // Window bits 31 are 15 for the largest window plus 16 for a gzip wrapper, which is what the
    // Content-Encoding of the bomb row promises.
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY);
    const std::string zeros(16 * MiB, '\0');
    // Compresses one input through the shared stream z, so the order of the calls matters: the
    // first output carries the gzip header, later ones do not. The 64 spare bytes on top of the
    // bound leave room for the flush marker, and the unused tail of the buffer is cut off
    // afterwards.
    auto run = [&](const std::string& in, int flush) {
        std::string out(deflateBound(&z, in.size()) + 64, '\0');
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        z.avail_in = static_cast<uInt>(in.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        deflate(&z, flush);
        out.resize(out.size() - z.avail_out);
        return out;
    };
    // A full flush resets the compressor's dictionary, so a block refers to nothing before it.
    // That is what lets the second block be pasted in repeatedly and still inflate.
    std::string bomb = run(zeros, Z_FULL_FLUSH);  // with the gzip header
    const std::string block = run(zeros, Z_FULL_FLUSH);
    // Starts at 1 because the first block is already in: 1 + 63 blocks of 16 MiB make 1 GiB.
    for (int i = 1; i < 64; ++i)
        bomb += block;
    // The stream has seen two blocks, 32 MiB, so checksum and length in the trailer don't fit the
    // 1 GiB the bytes inflate to. A reader stops at its 64 MiB limit long before that.
    bomb += run("", Z_FINISH);  // its trailer is wrong, and never reached
    deflateEnd(&z);
    return bomb;
}

// Selects the client call in run(): a zone list, a record list, or the POST that creates a record.
enum class Call { Zones, Records, Save };

// One hostile answer and what must come of it. Rows are filled by position, so a row that sets a
// late member such as check has to spell out the ones before it, with {} for an empty hook.
struct Row {
    std::string name;
    fakeapi::Handler handler;
    std::string want;  // a regular expression the printed line must match
    Call call = Call::Records;
    // Used twice: as the client's limit in run(), and as the measure for memory, where the peak
    // may grow by less than twice this value.
    std::size_t maxBytes = 8 * MiB;  // the answer limit of the row
    // The second time-out given to the client, 3 s unless the row says otherwise; the silent
    // server row lowers it to 300 ms.
    std::chrono::milliseconds whole{3000};
    // Runs once the row's server is up and before run() creates the client, so a changed
    // environment is in place for the whole call. The after hook undoes it.
    std::function<void()> before;  // set-up outside the server (environment)
    std::function<void()> after;
    // Looks at the server after the call, mostly to count requests: the printed line alone can't
    // show whether something was retried or a redirect followed.
    std::function<void(const fakeapi::Server&, const std::string& line)> check;
};

struct Measured {
    std::string line;
    std::size_t peakKiB = 0;
    double seconds = 0;
};

// Runs one row: the call a user's action makes, then the line it prints.
Measured run(const Row& row, const fakeapi::Server& server, std::vector<std::string>& notices) {
    cloudflare::Limits limits;
    limits.maxBytes = row.maxBytes;
    cloudflare::Client client(cloudflare::Timeouts{2000ms, row.whole}, limits);
    // Notices such as retry messages are escaped here, before they are kept, because the test
    // later requires them to be free of line breaks and ESC.
    client.setNotice([&](const std::string& line) { notices.push_back(cloudflare::Printable(line)); });
    Measured m;
    // The baseline has to be read before the call, and the peak reset after the client is built,
    // so that the difference covers the call and not what earlier rows left resident.
    const std::size_t before = statusKiB("VmRSS:");
    resetPeak();
    const auto start = std::chrono::steady_clock::now();
    if (row.call == Call::Save) {
        auto p = client.CreateRecord(cloudflare::RecordCreateURL(server.base(), "z1"), "{}", "key",
                                     "me@example.com");
        // A failure takes the place of a body, so it is tested before Body is dereferenced below.
        if (p.failure) {
            m.line = panel::failureLine("curl()", *p.failure);
        } else {
            // What the dialog shows: the result box's text; its last line.
            const std::string shown = cloudflare::FormatForDisplay(*p.Body);
            // Without a line break rfind gives npos, and npos + 1 wraps to 0, so the whole text is
            // taken. A body that is not JSON formats to an empty text and so to an empty line,
            // which is what the row with a 503 to a POST wants.
            m.line = shown.substr(shown.rfind('\n') + 1);
            // The whole answer is still printed, escaped, on one line.
            const std::string printed = cloudflare::Printable(*p.Body);
            EXPECT_EQ(printed.find('\n'), std::string::npos);
        }
    } else {
        // The prefix of the printed line; the wanted patterns begin with it, so a row's pattern
        // has to fit its call.
        const char* query = row.call == Call::Zones ? "getZones()" : "getZonefile()";
        auto r = row.call == Call::Zones ? client.ListZones(server.base(), "key", "me@example.com")
                                         : client.ListRecords(server.base(), "z1", "key", "me@example.com");
        // A refused, failed or undecodable answer yields a problem line. Records is dereferenced
        // only when there is none.
        if (auto problem = panel::queryProblem(query, r)) {
            m.line = *problem;
        } else {
            m.line = std::string(query) + " worked " + cloudflare::RecordsLine(*r.Records);
        }
    }
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::size_t peak = statusKiB("VmHWM:");
    // The sizes are unsigned: if the peak is below the baseline, a plain subtraction would wrap to
    // a huge number, so it counts as 0.
    m.peakKiB = peak > before ? peak - before : 0;
    return m;
}

// Makes a text fit one Markdown table cell. A bar would end the cell and a backtick would end the
// code span the line is shown in. The cut to 157 bytes plus three dots comes first, so the result
// can exceed 160 bytes once bars are escaped.
std::string escapeCell(std::string s) {
    if (s.size() > 160)
        s = s.substr(0, 157) + "...";
    std::string out;
    for (char c : s) {
        if (c == '|')
            out += "\\|";
        else if (c == '`')
            out += "'";
        else
            out += c;
    }
    return out;
}

// Goes through the rows one by one, each against a fresh server, and checks the printed line, the
// time, the memory and the row's own condition. The same loop collects the Markdown table.
TEST(Hostile, EveryAnswerEndsInOneClearLine) {
    // Large blocks always from mmap: glibc would otherwise raise its threshold
    // after the first large free and keep later ones on the heap, so one row's
    // freed buffers would count against the next.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    // Built once, ahead of the rows, so the memory for compressing it is not measured against the
    // bomb row. The handlers capture this and the strings below by reference, so these must
    // outlive the rows.
    const std::string bomb = gzipBomb();
    const std::string fifo = "/tmp/brel-hostile-fifo-" + std::to_string(getpid());
    // The target of the redirect row, on another loopback address so that it counts as a different
    // host. It would answer with a valid list, so following the redirect would show up as a
    // success.
    fakeapi::Server elsewhere([](Conn& c, const Request&) { c.answer(200, page(1, 1, entry(1))); },
                              "127.0.0.2");
    ASSERT_TRUE(elsewhere.ok());
    // Inside the object of the Save row this makes 9,999 + 1 = 10,000 levels, just under the
    // 10,001 that a later row wants refused.
    const std::string deep = std::string(9999, '[') + std::string(9999, ']');
    const std::string esc = "\\u001b[2J\\u001b[31mRED\\u001b]0;pwned\\u0007\\u009b1m";
    // Decodes to a line break followed by what looks like a genuine log line. Printed raw, it
    // would pass for a second query that worked; the wanted line has it escaped, all on one line.
    const std::string forged = "x\\n2026/01/01 00:00:00 getZonefile() worked {[]}";

    std::vector<Row> rows = {
        {"gzip bomb (1 MB inflating to 1 GiB)",
         [&](Conn& c, const Request&) { c.answer(200, bomb, {"Content-Encoding: gzip"}); },
         R"(^getZonefile\(\) reading the answer failed: the answer is larger than 67108864 bytes \(CF_API_MAX_BYTES\)$)",
         Call::Records, 64 * MiB},
        {"redirect to another host",
         [&](Conn& c, const Request&) {
             // The body is a valid list, so the row also shows that the status is judged before
             // the body: a 302 must not print "worked".
             c.answer(302, page(1, 1, entry(1)), {"Location: " + elsewhere.base() + "z1/dns_records/"},
                      "Found");
         },
         R"(^getZonefile\(\) the API answered with HTTP status 302 and no errors$)",
         Call::Records,
         8 * MiB,
         3000ms,
         {},
         {},
         [&](const fakeapi::Server&, const std::string&) { EXPECT_TRUE(elsewhere.requests().empty()); }},
        {"Retry-After of 10^9",
         [](Conn& c, const Request&) {
             // Waiting as told would take some 30 years. The row wants the error line at once and
             // exactly one request.
             c.answer(429, R"({"success":false,"errors":[{"code":971,"message":"Please wait"}]})",
                      {"Retry-After: 1000000000"}, "Too Many Requests");
         },
         R"(^getZonefile\(\) the API answered with errors: 971 Please wait \(HTTP status 429\)$)",
         Call::Records,
         8 * MiB,
         3000ms,
         {},
         {},
         [](const fakeapi::Server& s, const std::string&) { EXPECT_EQ(s.requests().size(), 1u); }},
        {"429 forever (Retry-After: 0)",
         [](Conn& c, const Request&) {
             // A wait of 0 s would allow an endless fast loop. The check wants three requests: the
             // first try and two more.
             c.answer(429, R"({"success":false,"errors":[{"code":971,"message":"Please wait"}]})",
                      {"Retry-After: 0"}, "Too Many Requests");
         },
         R"(^getZonefile\(\) the API answered with errors: 971 Please wait \(HTTP status 429\)$)",
         Call::Records,
         8 * MiB,
         3000ms,
         {},
         {},
         [](const fakeapi::Server& s, const std::string&) { EXPECT_EQ(s.requests().size(), 3u); }},
        {"503 once, then the list (Retry-After: 1)",
         [](Conn& c, const Request&) {
             // The counter outlives a single call of the handler, so the first request gets the
             // 503 and the repeated one gets the list. It is atomic because handlers may not run
             // on the test's thread.
             static std::atomic<int> n{0};
             if (n++ == 0) {
                 c.answer(503, "busy", {"Retry-After: 1", "Content-Type: text/plain"}, "Service Unavailable");
             } else {
                 c.answer(200, page(1, 1, entry(1)));
             }
         },
         R"(^getZonefile\(\) worked \{\[\{r1 A h1\.example\.com 192\.0\.2\.1 false true 300\}\]\}$)"},
        {"503 to a POST (not tried again)",
         [](Conn& c, const Request&) {
             // Retry-After: 0 makes a repeat free, yet one request is wanted: a 503 doesn't say
             // whether the record was created, and a second POST could create it twice. On 429 a
             // POST is repeated, as the last test here shows.
             c.answer(503, "busy", {"Retry-After: 0", "Content-Type: text/plain"}, "Service Unavailable");
         },
         R"(^$)",
         Call::Save,
         8 * MiB,
         3000ms,
         {},
         {},
         [](const fakeapi::Server& s, const std::string&) { EXPECT_EQ(s.requests().size(), 1u); }},
        {"ESC sequences and newlines in names and contents",
         [&](Conn& c, const Request&) {
             // One record carries both attacks on the output: control sequences in the name and a
             // forged log line in the content.
             c.answer(200, page(1, 1,
                                R"({"id":"r1","type":"TXT","name":")" + esc + R"(","content":")" + forged +
                                    R"(","ttl":1})"));
         },
         R"(^getZonefile\(\) worked \{\[\{r1 TXT \\x1b\[2J\\x1b\[31mRED\\x1b\]0;pwned\\x07\\u009b1m x\\n2026/01/01 00:00:00 getZonefile\(\) worked \{\[\]\} false false 1\}\]\}$)"},
        {"ESC sequences in error messages",
         [&](Conn& c, const Request&) {
             // The same sequences by the other way to the screen, the error messages, which do not
             // pass through the record printing.
             c.answer(400, R"({"success":false,"errors":[{"code":0,"message":"evil )" + esc + R"("}]})");
         },
         R"(^getZonefile\(\) the API answered with errors: 0 evil \\x1b\[2J\\x1b\[31mRED\\x1b\]0;pwned\\x07\\u009b1m \(HTTP status 400\)$)"},
        {"1 GB body announced by Content-Length",
         [](Conn& c, const Request&) {
             // The announced length is 1 GiB, and the loop below would really send it as 1024
             // pieces of 1 MiB.
             c.write(
                 "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 1073741824\r\n\r\n");
             const std::string chunk(1 * MiB, ' ');
             // Ends early once write() reports failure, so the handler stops when the client has
             // hung up at its limit and doesn't push out the whole gigabyte.
             for (int i = 0; i < 1024 && c.write(chunk); ++i) {
             }
             c.close();
         },
         R"(^getZonefile\(\) reading the answer failed: the answer is larger than 67108864 bytes \(CF_API_MAX_BYTES\)$)",
         Call::Records, 64 * MiB},
        {"1 GB body, chunked (no length)",
         [](Conn& c, const Request&) {
             c.write(
                 "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n");
             // The size line is hexadecimal: 100000 is 1,048,576 bytes, exactly the 1 MiB of
             // blanks that follows. With no length announced, the limit can only be noticed by
             // counting what arrives.
             const std::string chunk = "100000\r\n" + std::string(1 * MiB, ' ') + "\r\n";
             for (int i = 0; i < 1024 && c.write(chunk); ++i) {
             }
             c.close();
         },
         R"(^getZonefile\(\) reading the answer failed: the answer is larger than 67108864 bytes \(CF_API_MAX_BYTES\)$)",
         Call::Records, 64 * MiB},
        {"a million entries in 3 MB",
         [](Conn& c, const Request&) {
             std::string list;
             // 2 bytes for the first entry and 3 for each of the other 999,999 make 2,999,999,
             // which fits in 3 MiB, so the string doesn't grow again.
             list.reserve(3 * MiB);
             for (int i = 0; i < 1'000'000; ++i)
                 list += i == 0 ? "{}" : ",{}";
             // About 3 MB is far below the 64 MiB answer limit, so the byte count can't stop this
             // one; the limit of 100000 entries has to.
             c.answer(200, R"({"success":true,"errors":[],"result":[)" + list + "]}");
         },
         R"(^getZonefile\(\) walking the pages failed: more than 100000 entries$)", Call::Records, 64 * MiB},
        {"9,999-deep answer to Save",
         [&](Conn& c, const Request&) { c.answer(200, R"({"success":true,"result":{},"x":)" + deep + "}"); },
         R"(^\(\d+ more bytes of the answer left out\)$)", Call::Save},
        {"total_pages of 10^9",
         [](Conn& c, const Request& r) { c.answer(200, page(pageOf(r), 1'000'000'000, entry(1))); },
         R"(^getZonefile\(\) walking the pages failed: the answer announces 1000000000 pages, more than the 1000 a query reads$)"},
        {"the same page forever (ignores ?page=)",
         [](Conn& c, const Request&) { c.answer(200, page(1, 5, entry(1))); },
         R"(^getZonefile\(\) walking the pages failed: page 2: the answer calls itself page 1$)"},
        {"the same entries forever, no page number",
         [](Conn& c, const Request&) {
             // Five pages are announced but the answer doesn't name its own page, so a wrong
             // number can't give it away. The repetition has to be noticed from the entries
             // themselves.
             c.answer(200,
                      R"({"result":[)" + entry(1) + R"(],"result_info":{"total_pages":5},"success":true})");
         },
         R"(^getZonefile\(\) walking the pages failed: page 2: the same entries as page 1$)"},
        {"403 without errors",
         [](Conn& c, const Request&) { c.answer(403, R"({"success":false})", {}, "Forbidden"); },
         R"(^getZones\(\) the API answered with HTTP status 403 and no errors$)", Call::Zones},
        {"3xx with a JSON list",
         [](Conn& c, const Request&) { c.answer(301, page(1, 1, entry(1)), {}, "Moved Permanently"); },
         R"(^getZones\(\) the API answered with HTTP status 301 and no errors$)", Call::Zones},
        {"status 999", [](Conn& c, const Request&) { c.answer(999, page(1, 1, entry(1)), {}, "Whatever"); },
         R"(^getZones\(\) the API answered with HTTP status 999 and no errors$)", Call::Zones},
        {"success:false with a result",
         [](Conn& c, const Request&) {
             // The result holds a valid entry, and the status is 200. The success member has to
             // decide, or the entry would be printed as a good answer.
             c.answer(200, R"({"success":false,"errors":[{"code":1000,"message":"nope"}],"result":[)" +
                               entry(1) + "]}");
         },
         R"(^getZones\(\) the API answered with errors: 1000 nope$)", Call::Zones},
        {"no success member",
         [](Conn& c, const Request&) { c.answer(200, R"({"result":[)" + entry(1) + "]}"); },
         R"(^getZones\(\) the API answered without "success": true$)", Call::Zones},
        {"error_chain",
         [](Conn& c, const Request&) {
             // The nested error names the actual cause; the wanted line shows it in brackets
             // behind the outer one.
             c.answer(400,
                      R"({"success":false,"errors":[{"code":6003,"message":"Invalid request headers",)"
                      R"("error_chain":[{"code":6103,"message":"Invalid format for X-Auth-Key header"}]}]})",
                      {}, "Bad Request");
         },
         R"(^getZones\(\) the API answered with errors: 6003 Invalid request headers \(6103 Invalid format for X-Auth-Key header\) \(HTTP status 400\)$)",
         Call::Zones},
        {"\"page 4 of 5\" first",
         [](Conn& c, const Request& r) {
             const std::int64_t p = pageOf(r);
             // The first request has no "?page=" and is answered as page 4 of 5, holding entry 1.
             // The walk must still go on with pages 2, 3, 4 and 5 and print r1 to r5 in order, not
             // continue from page 4.
             c.answer(200,
                      page(r.target.find('?') == std::string::npos ? 4 : p, 5, entry(static_cast<int>(p))));
         },
         R"(^getZonefile\(\) worked \{\[\{r1 .*\} \{r2 .*\} \{r3 .*\} \{r4 .*\} \{r5 .*\}\]\}$)",
         Call::Records,
         8 * MiB,
         3000ms,
         {},
         {},
         [](const fakeapi::Server& s, const std::string&) {
             const auto seen = s.requests();
             // A failed ASSERT leaves this lambda only, which keeps the indexing below within the
             // list; the test itself goes on.
             ASSERT_EQ(seen.size(), 5u);
             EXPECT_EQ(seen[0].target, "/client/v4/zones/z1/dns_records/");
             for (int i = 1; i < 5; ++i) {
                 // Index 1 must have asked for page 2 and index 4 for page 5.
                 EXPECT_EQ(seen[static_cast<std::size_t>(i)].target,
                           "/client/v4/zones/z1/dns_records/?page=" + std::to_string(i + 1));
             }
         }},
        {"a FIFO as CURL_CA_BUNDLE", [](Conn& c, const Request&) { c.answer(200, page(1, 1, entry(1))); },
         R"(^getZones\(\) building the request failed: CURL_CA_BUNDLE /tmp/brel-hostile-fifo-\d+ is not a regular file$)",
         Call::Zones, 8 * MiB, 3000ms,
         [&] {
             ::mkfifo(fifo.c_str(), 0600);
             ::setenv("CURL_CA_BUNDLE", fifo.c_str(), 1);
         },
         [&] {
             ::unsetenv("CURL_CA_BUNDLE");
             ::unlink(fifo.c_str());
         },
         [](const fakeapi::Server& s, const std::string&) { EXPECT_TRUE(s.requests().empty()); }},
        {"/dev/zero as CURL_CA_BUNDLE", [](Conn& c, const Request&) { c.answer(200, page(1, 1, entry(1))); },
         R"(^getZones\(\) building the request failed: CURL_CA_BUNDLE /dev/zero is not a regular file$)",
         Call::Zones, 8 * MiB, 3000ms, [] { ::setenv("CURL_CA_BUNDLE", "/dev/zero", 1); },
         [] { ::unsetenv("CURL_CA_BUNDLE"); }},
        // The cases that held before; they must keep holding.
        {"truncated body",
         [](Conn& c, const Request&) {
             // The body sent is 11 bytes long and 100 are announced, hence the 89 bytes remaining
             // in the wanted line.
             c.write("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"result\":[");
             c.close();
         },
         R"(^getZonefile\(\) reading the answer failed: transfer closed with 89 bytes remaining to read$)"},
        {"mistyped ttl",
         [](Conn& c, const Request&) { c.answer(200, page(1, 1, R"({"id":"r1","ttl":"300"})")); },
         R"(^getZonefile\(\) decoding the answer failed: json: cannot decode string into field "ttl" of type int64$)"},
        {"10,001 deep",
         [](Conn& c, const Request&) { c.answer(200, std::string(10001, '[') + std::string(10001, ']')); },
         R"(^getZonefile\(\) decoding the answer failed: json: .*$)"},
        {"duplicate result key",
         [](Conn& c, const Request&) {
             // The second result, an empty list, replaces the first, so the query works and prints
             // no entries.
             c.answer(200, R"({"success":true,"result":[)" + entry(1) + R"(],"result":[]})");
         },
         R"(^getZonefile\(\) worked \{\[\]\}$)"},
        {"raw NUL in a string",
         [](Conn& c, const Request&) {
             // The NUL is added as a character of its own, because a string built from a plain
             // literal would end at it and cut off the rest of the body.
             c.answer(200, std::string(R"({"success":true,"result":[{"id":"a)") + '\0' + R"(b"}]})");
         },
         R"(^getZonefile\(\) decoding the answer failed: json: .*$)"},
        {"escaped NUL in a name",
         [](Conn& c, const Request&) { c.answer(200, page(1, 1, R"({"id":"r1","name":"a\u0000b"})")); },
         R"(^getZonefile\(\) worked \{\[\{r1  a\\x00b  false false 0\}\]\}$)"},
        {"byte order mark",
         [](Conn& c, const Request&) { c.answer(200, "\xEF\xBB\xBF" + page(1, 1, entry(1))); },
         R"(^getZonefile\(\) decoding the answer failed: json: .*$)"},
        {"chunked answer",
         [](Conn& c, const Request&) {
             const std::string body = page(1, 1, entry(1));
             std::ostringstream chunk;
             // Chunk sizes are written in hexadecimal; a decimal number here would announce a
             // different length than the body has.
             chunk << std::hex << body.size();
             // The chunk of size 0 at the end marks the body as complete, so this counts as a
             // whole answer although no length is given.
             c.write(
                 "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n" +
                 chunk.str() + "\r\n" + body + "\r\n0\r\n\r\n");
         },
         R"(^getZonefile\(\) worked \{\[\{r1 A h1\.example\.com 192\.0\.2\.1 false true 300\}\]\}$)"},
        {"oversized header (1 MB)",
         [](Conn& c, const Request&) {
             // The header line is well formed and the body tiny. Only the 1 MiB value is out of
             // bounds, so the failure comes from the header limit and not from maxBytes.
             c.write("HTTP/1.1 200 OK\r\nX-Big: " + std::string(1 * MiB, 'a') +
                     "\r\nContent-Length: 2\r\n\r\n{}");
             c.close();
         },
         R"(^getZonefile\(\) reading the answer failed: Out of memory \(or an answer header line longer than 100 KB\)$)"},
        {"HTTP/0.9 answer",
         [](Conn& c, const Request&) {
             // Without a status line or headers the bytes can only be taken as an HTTP/0.9 answer,
             // which the client must refuse even though the JSON is valid.
             c.write(page(1, 1, entry(1)));
             c.close();
         },
         R"(^getZonefile\(\) sending the request failed: Received HTTP/0\.9 when not allowed$)"},
        {"connection reset mid-answer",
         [](Conn& c, const Request&) {
             c.write("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n{\"res");
             // Resets where the truncated body row closes normally. The text for a reset can vary,
             // so the pattern fixes just the stage that failed.
             c.reset();
         },
         R"(^getZonefile\(\) reading the answer failed: .+$)"},
        {"silent server (time-out)",
         [](Conn& c, const Request&) {
             // Ten times the 300 ms this row allows, so the client's time-out is what ends the
             // call.
             c.pause(3000ms);
             c.close();
         },
         R"(^getZonefile\(\) sending the request failed: Operation timed out after \d+ milliseconds with 0 bytes received$)",
         Call::Records, 8 * MiB, 300ms},
    };

    std::ostringstream table;
    table << "| Answer | Line printed | Peak memory | Time |\n|---|---|---|---|\n";
    const char* only = std::getenv("BREL_HOSTILE_ROW");  // runs only the rows whose name holds it
    for (const Row& row : rows) {
        if (only != nullptr && row.name.find(only) == std::string::npos)
            continue;
        SCOPED_TRACE(row.name);
        // A new server for each row, so the request counts in check belong to that row alone.
        fakeapi::Server server(row.handler);
        ASSERT_TRUE(server.ok());
        if (row.before)
            row.before();
        std::vector<std::string> notices;
        const Measured m = run(row, server, notices);
        // Undone before anything is checked, so a changed CURL_CA_BUNDLE doesn't reach the next
        // row even when this one fails.
        if (row.after)
            row.after();
        // regex_match compares the whole line, so extra text before or after the wanted line fails
        // as well.
        EXPECT_TRUE(std::regex_match(m.line, std::regex(row.want))) << m.line;
        // One line: nothing a terminal acts on, no line break.
        for (char c : m.line)
            EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7F) << m.line;
        for (const std::string& n : notices)
            EXPECT_EQ(n.find_first_of("\n\r\x1b"), std::string::npos);
        EXPECT_LT(m.seconds, 10.0);
        if (!sanitized) {
            // An 8 MiB row may grow the process by less than 16 MiB, a 64 MiB row by less than 128
            // MiB: room for the answer and as much again for working on it.
            EXPECT_LT(m.peakKiB * 1024, 2 * row.maxBytes) << m.peakKiB << " KiB";
        }
        if (row.check)
            row.check(server, m.line);
        std::string shown = m.line.empty() ? "(none: the answer was handed to the result box)" : m.line;
        std::string before;
        for (const std::string& n : notices)
            before += n + "; ";
        // The last "; " is cut off again, so notices a and b stand as "(a; b)" in front of the
        // line.
        if (!before.empty())
            shown = "(" + before.substr(0, before.size() - 2) + ") " + shown;
        char figures[96];
        std::snprintf(figures, sizeof figures, " | %.1f MiB (limit %zu MiB) | %.2f s |\n", m.peakKiB / 1024.0,
                      row.maxBytes / MiB, m.seconds);
        table << "| " << escapeCell(row.name) << " | `" << escapeCell(shown) << "`" << figures;
    }
    // An unset and an empty variable both mean that no table is written.
    if (const char* path = std::getenv("BREL_HOSTILE_TABLE"); path != nullptr && *path != '\0') {
        std::ofstream(path) << table.str();
    }
}

// Two queries of 50 pages from one client must share a single connection. It also fixes the
// progress notices and the headers a request carries.
TEST(Hostile, OneConnectionForEveryPageAndEveryQuery) {
    fakeapi::Server server([](Conn& c, const Request& r) {
        // The entry takes the number of the page, so no two pages hold the same entries and the
        // check for repeated pages stays quiet.
        c.answer(200, page(pageOf(r), 50, entry(static_cast<int>(pageOf(r)))));
    });
    ASSERT_TRUE(server.ok());
    std::vector<std::string> notices;
    cloudflare::Client client(cloudflare::Timeouts{2000ms, 2000ms});
    client.setNotice([&](const std::string& line) { notices.push_back(line); });
    auto first = client.ListRecords(server.base(), "z1", "key", "me@example.com");
    ASSERT_TRUE(first.Records);
    EXPECT_EQ(first.Records->Result.size(), 50u);
    auto second = client.ListRecords(server.base(), "z1", "key", "me@example.com");
    ASSERT_TRUE(second.Records);
    EXPECT_EQ(server.connections(), 1);
    // Counts the connections this query opened itself: none, as it reuses the one from the first.
    EXPECT_EQ(second.Connections, 0);
    // A progress line every ten pages, not after the last.
    EXPECT_EQ(notices,
              (std::vector<std::string>{"page 10 of 50", "page 20 of 50", "page 30 of 50", "page 40 of 50",
                                        "page 10 of 50", "page 20 of 50", "page 30 of 50", "page 40 of 50"}));
    const auto seen = server.requests();
    // 50 pages for each of the two queries.
    ASSERT_EQ(seen.size(), 100u);
    EXPECT_EQ(seen[0].header("User-Agent"), std::string(cloudflare::UserAgent()));
    EXPECT_TRUE(std::string(cloudflare::UserAgent()).starts_with("brel/"));
    EXPECT_NE(seen[0].header("Accept-Encoding").find("gzip"), std::string::npos)
        << seen[0].header("Accept-Encoding");
}

// Covers both sides of the retry rule: a short wait is taken, and announced, until the answer is
// good, while a wait beyond the budget ends the call after one request.
TEST(Hostile, RetriesWaitAsToldAndOnlyWhereSafe) {
    std::atomic<int> calls{0};
    fakeapi::Server server([&](Conn& c, const Request&) {
        // Calls 0 and 1 get a 429 and the third succeeds, which uses up exactly the three tries.
        if (calls++ < 2) {
            c.answer(429, R"({"success":false,"errors":[{"code":971,"message":"Please wait"}]})",
                     {"Retry-After: 0"}, "Too Many Requests");
        } else {
            c.answer(200, R"({"success":true,"result":{"id":"new"}})");
        }
    });
    ASSERT_TRUE(server.ok());
    std::vector<std::string> notices;
    cloudflare::Client client(cloudflare::Timeouts{2000ms, 2000ms});
    client.setNotice([&](const std::string& line) { notices.push_back(line); });
    // A POST is tried again on 429, where the API has not applied it.
    auto p =
        client.CreateRecord(cloudflare::RecordCreateURL(server.base(), "z1"), "{}", "key", "me@example.com");
    ASSERT_TRUE(p.Body);
    EXPECT_EQ(p.Status, 200);
    EXPECT_EQ(notices, (std::vector<std::string>{"HTTP status 429: waiting 0 s before try 2 of 3",
                                                 "HTTP status 429: waiting 0 s before try 3 of 3"}));
    // A budget smaller than Retry-After: no wait at all, one line.
    fakeapi::Server slow(
        [](Conn& c, const Request&) { c.answer(503, "{}", {"Retry-After: 120"}, "Service Unavailable"); });
    // Drops the two lines of the POST, so the comparison at the end sees what the second call said
    // and nothing else.
    notices.clear();
    auto r = client.ListZones(slow.base(), "key", "me@example.com");
    // The 120 s asked for exceed the 60 s budget, so the 503 itself becomes the result, with its
    // status kept, after a single request.
    EXPECT_TRUE(r.Refused);
    EXPECT_EQ(r.Status, 503);
    EXPECT_EQ(slow.requests().size(), 1u);
    EXPECT_EQ(
        notices,
        (std::vector<std::string>{
            "HTTP status 503: not tried again, Retry-After 120 s is more than the 60 s left for retries"}));
}

}  // namespace
