/*
 * Feeds JSON texts to DecodeDNSRecords and checks ok(), the Error text and the Answer with its
 * records, success flag, errors and page info. Several tests decode a body twice, once plain and
 * once with a number too large for a double in an ignored member, because both must obey the same
 * type rules. Others cover size and depth limits, reuse of the per-thread parser, and the text
 * forms made by RecordLine, RecordsLine and DeepDump.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <thread>

#include "cloudflare/huge_pages.hpp"
#include "cloudflare/records.hpp"

namespace {

using cloudflare::DecodeDNSRecords;
using cloudflare::DNSRecords;
using cloudflare::RecordEntry;

// The first entry carries members the decoder does not keep, among them a 23-digit integer inside
// meta; they must not fail the decode. The second has only id and name, to show the defaults.
TEST(DecodeDNSRecords, ReadsTheFieldsAndIgnoresTheRest) {
    auto d = DecodeDNSRecords(R"({
        "result": [
            {"id": "r1", "type": "A", "name": "www.example.com", "content": "192.0.2.1",
             "proxied": true, "proxiable": true, "ttl": 3600, "zone_id": "z", "meta": {"a": [1, -0, 12345678901234567890123]}},
            {"id": "r2", "name": "mail.example.com"}
        ],
        "success": true, "errors": [], "messages": [],
        "result_info": {"page": 1, "per_page": 100, "count": 2, "total_count": 2, "total_pages": 1}
    })");
    ASSERT_TRUE(d.ok()) << d.Error;
    ASSERT_EQ(d.Answer.Records.Result.size(), 2u);
    EXPECT_EQ(d.Answer.Records.Result[0],
              (RecordEntry{"r1", "A", "www.example.com", "192.0.2.1", true, true, 3600}));
    EXPECT_EQ(d.Answer.Records.Result[1], (RecordEntry{"r2", "", "mail.example.com", "", false, false, 0}));
    EXPECT_EQ(d.Answer.Success, true);
    ASSERT_TRUE(d.Answer.Info.has_value());
    EXPECT_EQ(d.Answer.Info->TotalPages, 1);
    EXPECT_EQ(d.Answer.Info->PerPage, 100);
}

// Sets out which shapes decode and which fail. A missing or null value reads as empty at each
// level, while a wrong type in a record field fails the whole answer. Wrong types in success,
// errors and result_info are tolerated.
TEST(DecodeDNSRecords, TypeRules) {
    struct Case {
        const char* name;
        std::string body;
        bool ok;
        std::size_t entries;
    };
    // The limits sit one step past the range: 9223372036854775808 is 2^63, one more than an int64
    // holds, and 65536 is one more than a uint16 holds. 1e3 is refused although it equals 1000, so
    // a ttl must be written as a plain integer. With the duplicate key, the first list has two
    // entries and the second has one, so a count of 1 shows that the later list replaced the
    // earlier.
    const std::vector<Case> cases = {
        {"result missing", R"({"success": true})", true, 0},
        {"result null", R"({"result": null})", true, 0},
        {"top level null", "null", true, 0},
        {"null fields stay empty", R"({"result": [{"id": null, "proxied": null, "ttl": null}]})", true, 1},
        {"null entry is an empty entry", R"({"result": [null]})", true, 1},
        {"last duplicate result wins", R"({"result": [{}, {}], "result": [{}]})", true, 1},
        {"ttl as text", R"({"result": [{"ttl": "3600"}]})", false, 0},
        {"ttl as fraction", R"({"result": [{"ttl": 1.5}]})", false, 0},
        {"ttl with exponent", R"({"result": [{"ttl": 1e3}]})", false, 0},
        {"ttl beyond 64 bits", R"({"result": [{"ttl": 9223372036854775808}]})", false, 0},
        {"priority as text", R"({"result": [{"type": "MX", "priority": "10"}]})", false, 0},
        {"priority negative", R"({"result": [{"priority": -1}]})", false, 0},
        {"priority beyond 16 bits", R"({"result": [{"priority": 65536}]})", false, 0},
        {"priority as fraction", R"({"result": [{"priority": 10.5}]})", false, 0},
        {"priority beyond 64 bits", R"({"result": [{"priority": 18446744073709551616}]})", false, 0},
        {"name as number", R"({"result": [{"name": 5}]})", false, 0},
        {"proxied as text", R"({"result": [{"proxied": "true"}]})", false, 0},
        {"content as object", R"({"result": [{"content": {}}]})", false, 0},
        {"result as object", R"({"result": {"id": "x"}})", false, 0},
        {"result as text", R"({"result": "none"})", false, 0},
        {"entry as number", R"({"result": [1]})", false, 0},
        {"top level array", "[]", false, 0},
        {"top level text", R"("x")", false, 0},
        {"extras of the wrong type are ignored",
         R"({"result": [], "success": "yes", "errors": 5, "result_info": []})", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = DecodeDNSRecords(c.body);
        EXPECT_EQ(d.ok(), c.ok) << d.Error;
        EXPECT_EQ(d.Answer.Records.Result.size(), c.entries);
        // A number beyond a double in an ignored member, which the parsing
        // library refuses on its own: the same rules must hold beside it.
        if (c.body.front() != '{')
            continue;
        SCOPED_TRACE("with an out-of-range number beside");
        // Replacing the opening brace turns {"result": null} into {"big": 1e400, "result": null}.
        // This needs at least one member in every object of the table; an empty object would leave
        // a dangling comma.
        auto again = DecodeDNSRecords("{\"big\": 1e400, " + c.body.substr(1));
        EXPECT_EQ(again.ok(), c.ok) << again.Error;
        EXPECT_EQ(again.Answer.Records.Result.size(), c.entries);
    }
}

// Priority is optional, so a record with priority 0 must stay distinct from one that has none.
TEST(DecodeDNSRecords, PriorityZeroIsNotEmpty) {
    struct Case {
        const char* value;
        std::optional<std::uint16_t> want;
    };
    // Each value is pasted right after the type member, so it brings its own leading comma; the
    // empty string gives a record without a priority member.
    const std::vector<Case> cases = {
        {R"(, "priority": 0)", 0},  {R"(, "priority": 65535)", 65535},
        {R"(, "priority": -0)", 0}, {R"(, "priority": null)", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const std::string entry = std::string(R"({"type": "MX")") + c.value + "}";
        for (const std::string& body :
             {R"({"result": [)" + entry + "]}", R"({"big": 1e400, "result": [)" + entry + "]}"}) {
            auto d = DecodeDNSRecords(body);
            ASSERT_TRUE(d.ok()) << d.Error;
            EXPECT_EQ(d.Answer.Records.Result.at(0).Priority, c.want);
        }
    }
    // The priority stays out of both printed forms.
    auto d = DecodeDNSRecords(R"({"result": [{"id": "m", "type": "MX", "ttl": 1, "priority": 5}]})");
    ASSERT_TRUE(d.ok()) << d.Error;
    EXPECT_EQ(cloudflare::RecordsLine(d.Answer.Records), "{[{m MX   false false 1}]}");
    // The search leaves out the first letter so that it matches Priority and priority alike.
    EXPECT_EQ(cloudflare::DeepDump(d.Answer.Records).find("riority"), std::string::npos);
    for (const char* body :
         {R"({"result": [{"priority": 70000}]})", R"({"x": 1e400, "result": [{"priority": 70000}]})"}) {
        EXPECT_EQ(DecodeDNSRecords(body).Error,
                  "json: cannot decode number into field \"priority\" of type uint16");
    }
}

TEST(DecodeDNSRecords, WhatTheParsingLibraryAloneRefuses) {
    // Unpaired surrogate escapes read as U+FFFD, -0 as a ttl of 0.
    auto d =
        DecodeDNSRecords(R"({"result": [{"name": "a\ud800b", "ttl": -0}], "x": 123456789012345678901234})");
    ASSERT_TRUE(d.ok()) << d.Error;
    // The literal is split because a hex escape takes in every hex digit that follows: in one
    // piece, \xBD and b would merge into one escape.
    EXPECT_EQ(d.Answer.Records.Result.at(0).Name,
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(d.Answer.Records.Result.at(0).TTL, 0);
}

// An answer that reports failure is still well-formed JSON, so ok() holds and the refusal shows in
// Success and Errors. ok() speaks for the decoding, not for the request.
TEST(DecodeDNSRecords, ErrorAnswer) {
    auto d = DecodeDNSRecords(
        R"({"success": false, "errors": [{"code": 9103, "message": "Unknown X-Auth-Key or X-Auth-Email"},)"
        R"( {"code": "x"}, 7], "messages": [], "result": null})");
    ASSERT_TRUE(d.ok()) << d.Error;
    EXPECT_TRUE(d.Answer.Records.Result.empty());
    EXPECT_EQ(d.Answer.Success, false);
    // Three elements go in and two come out: the object whose code is text is kept with code 0 and
    // an empty message, the bare 7 is dropped.
    ASSERT_EQ(d.Answer.Errors.size(), 2u);
    EXPECT_EQ(d.Answer.Errors[0], (cloudflare::APIError{9103, "Unknown X-Auth-Key or X-Auth-Email"}));
    EXPECT_EQ(d.Answer.Errors[1], (cloudflare::APIError{0, ""}));
}

// Bytes that are not UTF-8 are replaced one by one: FF gives one U+FFFD, while ED A0 80, the
// three-byte form of a surrogate, gives three. The decode still succeeds.
TEST(DecodeDNSRecords, InvalidUTF8BecomesReplacementCharacters) {
    auto d = DecodeDNSRecords(
        "{\"result\": [{\"name\": \"a\xFF"
        "b\xED\xA0\x80"
        "c\"}]}");
    ASSERT_TRUE(d.ok()) << d.Error;
    EXPECT_EQ(d.Answer.Records.Result.at(0).Name,
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
              "c");
}

TEST(DecodeDNSRecords, HostileInputFailsWithoutCrashing) {
    // The million nested arrays could exhaust the stack of a parser that recursed without a limit.
    // The truncated text stops inside a key.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"html", "<html><body>Bad gateway</body></html>"},
        {"truncated", R"({"result": [{"id": "r1", "ty)"},
        {"a number in every field",
         R"({"result": [{"id": 1, "type": 2, "name": 3, "content": 4, "proxied": 5, "proxiable": 6, "ttl": 7}]})"},
        {"million-deep nesting",
         "{\"result\": " + std::string(1'000'000, '[') + std::string(1'000'000, ']') + "}"},
        {"100 MB of whitespace", std::string(100'000'000, ' ')},
        {"trailing bytes", R"({"result": []} x)"},
    };
    for (const auto& [name, body] : cases) {
        SCOPED_TRACE(name);
        auto d = DecodeDNSRecords(body);
        EXPECT_FALSE(d.ok());
        EXPECT_NE(d.Error, "");
        EXPECT_TRUE(d.Answer.Records.Result.empty());
    }
}

TEST(DecodeDNSRecords, NestingLimit) {
    // nested(3) gives {"x": [[]]}, the object plus two arrays. Depth must be at least 1, because
    // depth - 1 is unsigned and would wrap around.
    auto nested = [](std::size_t depth) {
        // The answer object is one level; the ignored member holds the rest.
        return "{\"x\": " + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}";
    };
    EXPECT_TRUE(DecodeDNSRecords(nested(cloudflare::MaxDepth)).ok());
    EXPECT_FALSE(DecodeDNSRecords(nested(cloudflare::MaxDepth + 1)).ok());
}

TEST(DecodeDNSRecords, HundredMegabyteAnswer) {
    const std::string entry =
        R"({"id": "0123456789abcdef0123456789abcdef", "type": "TXT", "name": "t.example.com", "content": ")" +
        std::string(900, 'x') + R"(", "proxied": false, "proxiable": false, "ttl": 1},)";
    std::string body = "{\"result\": [";
    // An entry is 1,046 bytes long. The division rounds down, so the added 1 is needed to pass
    // 100,000,000 bytes: 95,602 entries fall just short and 95,603 exceed it.
    const std::size_t count = 100'000'000 / entry.size() + 1;
    // The 16 spare bytes hold the wrapper, 12 for the opening text and 1 for the closing brace, so
    // appending never reallocates.
    body.reserve(count * entry.size() + 16);
    for (std::size_t i = 0; i < count; ++i)
        body += entry;
    body.back() = ']';
    body += '}';
    ASSERT_GT(body.size(), 100'000'000u);
    auto d = DecodeDNSRecords(body);
    ASSERT_TRUE(d.ok()) << d.Error;
    EXPECT_EQ(d.Answer.Records.Result.size(), count);
}

TEST(DecodeDNSRecords, ManyTokensTwiceInARow) {
    // Millions of tokens on a thread of its own (its index grows for this
    // text): the decoder gives the index back as it walks, and the next
    // decode on the thread builds it again.
    std::string body = "{\"result\": [";
    constexpr int count = 80'000;
    for (int i = 0; i < count; ++i) {
        // The index serves as both ID and TTL, so a record built from a neighbour's tokens shows
        // up in the checks below.
        body += R"({"id": "r)" + std::to_string(i) + R"(", "ttl": )" + std::to_string(i) +
                R"(, "meta": [1, 2, {"a": null}], "x": true},)";
    }
    body.back() = ']';
    body += R"(, "success": true, "x": [)" + std::string(100, '[') + std::string(100, ']') + "]}";
    // A new thread starts with its own thread-local state. Joining at once keeps body alive for
    // the lambda, which captures it by reference.
    std::thread([&] {
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            auto d = DecodeDNSRecords(body);
            ASSERT_TRUE(d.ok()) << d.Error;
            ASSERT_EQ(d.Answer.Records.Result.size(), static_cast<std::size_t>(count));
            EXPECT_EQ(d.Answer.Success, true);
            for (int i : {0, 4095, 4096, 40'000, count - 1}) {
                EXPECT_EQ(d.Answer.Records.Result[static_cast<std::size_t>(i)].ID, "r" + std::to_string(i));
                EXPECT_EQ(d.Answer.Records.Result[static_cast<std::size_t>(i)].TTL, i);
            }
        }
        // A fault near the end is still found.
        body.insert(body.size() - 20, ",");
        // The comma went in among the closing brackets of x, where none is allowed. The body is
        // altered only after both rounds have used it.
        EXPECT_FALSE(DecodeDNSRecords(body).ok());
    }).join();
}

TEST(DecodeDNSRecords, ListWhoseVectorGetsHugePages) {
    // Enough records for the vector to be advised onto huge pages; every
    // record must come out whole, including those past the first huge page.
    const std::size_t count = cloudflare::hugepages::MinBytes / sizeof(RecordEntry) + 5'000;
    std::string body = "{\"result\": [";
    for (std::size_t i = 0; i < count; ++i)
        body += R"({"id": "record-)" + std::to_string(i) + R"(-0123456789abcdef", "content": "c", "ttl": )" +
                std::to_string(i) + "},";
    body.back() = ']';
    body += '}';
    auto d = DecodeDNSRecords(body);
    ASSERT_TRUE(d.ok()) << d.Error;
    ASSERT_EQ(d.Answer.Records.Result.size(), count);
    // Mismatches are counted and checked once at the end; an expectation per record could print
    // thousands of failures.
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const RecordEntry& e = d.Answer.Records.Result[i];
        if (e != RecordEntry{"record-" + std::to_string(i) + "-0123456789abcdef", "", "", "c", false, false,
                             static_cast<std::int64_t>(i)})
            ++wrong;
    }
    EXPECT_EQ(wrong, 0u);
}

// Fields are joined by single spaces and nothing stands in for an empty one, so four empty strings
// print as four spaces before the first false.
TEST(RecordLines, OneLineForms) {
    DNSRecords records{
        {{"r1", "A", "www.example.com", "192.0.2.1", true, false, 3600}, {"", "", "", "", false, false, 0}}};
    EXPECT_EQ(cloudflare::RecordLine(records.Result[0]), "{r1 A www.example.com 192.0.2.1 true false 3600}");
    EXPECT_EQ(cloudflare::RecordLine(records.Result[1]), "{    false false 0}");
    EXPECT_EQ(cloudflare::RecordsLine(records),
              "{[{r1 A www.example.com 192.0.2.1 true false 3600} {    false false 0}]}");
    EXPECT_EQ(cloudflare::RecordsLine(DNSRecords{}), "{[]}");
}

// The Content value is 9 bytes long: five for v="a", one escape character and three for [2J. The
// len shown counts these raw bytes, not the longer escaped text printed after it.
TEST(RecordLines, DeepDumpShowsEveryField) {
    DNSRecords records{{{"r1", "TXT", "t.example.com", "v=\"a\"\x1b[2J", true, false, 300}}};
    std::string dump = cloudflare::DeepDump(records);
    for (const char* part :
         {"DNSRecords", "Result:", "(len=1)", "ID: (string) (len=2) \"r1\"", "Type: (string) (len=3) \"TXT\"",
          "Name: (string) (len=13) \"t.example.com\"", "Content: (string) (len=9) \"v=\\\"a\\\"\\x1b[2J\"",
          "Proxied: (bool) true", "Proxiable: (bool) false", "TTL: (int64) 300"}) {
        EXPECT_NE(dump.find(part), std::string::npos) << part << "\n" << dump;
    }
    EXPECT_EQ(dump.find('\x1b'), std::string::npos);
    EXPECT_EQ(dump.find("\n  [0]"), dump.find("\n  ["));  // entries one level below Result
    EXPECT_EQ(dump.back(), '\n');
}

}  // namespace

namespace {

TEST(DecodeDNSRecords, InPlaceAndAfterOtherAnswersOnTheSameThreadGivesTheSameResult) {
    // The thread's parser and its padded copy are reused: what an earlier,
    // larger or deeper answer left in them must not show in a later one, and
    // parsing where the text is must read the same as parsing a copy.
    const std::vector<std::string> bodies = {
        R"({"result": [{"id": "r1", "type": "A", "name": "a.example.com", "content": "192.0.2.1", "ttl": 1}]})",
        R"({"result": [{"id": "r2", "ttl": "x"}]})",                     // a type error
        R"({"result": [{"name": "a\ud800b", "ttl": -0}], "x": 1e400})",  // beyond the library
        "{\"result\": [{\"name\": \"a\xFF"
        "b\"}]}",                                                                // repaired UTF-8
        R"({"result": [)",                                                       // truncated
        "{\"x\": " + std::string(5000, '[') + std::string(5000, ']') + "}",      // deep
        "{\"result\": [" + std::string(200'000, ' ') + "], \"success\": true}",  // larger
    };
    std::vector<cloudflare::DecodeResult> first;
    for (const std::string& b : bodies)
        first.push_back(DecodeDNSRecords(b));
    // Going backwards, the short bodies now follow the deep and the large one. The condition tests
    // i before decrementing it, so the loop body sees the indexes 6 down to 0.
    for (int round = 0; round < 2; ++round) {
        for (std::size_t i = bodies.size(); i-- > 0;) {
            SCOPED_TRACE("body " + std::to_string(i) + " round " + std::to_string(round));
            std::string padded = bodies[i];
            // Parsing in place needs room behind the text: reserve makes the spare capacity at
            // least DecodePadding(), and the call below passes the actual number of spare bytes.
            padded.reserve(padded.size() + cloudflare::DecodePadding());
            for (const auto& d :
                 {DecodeDNSRecords(bodies[i]), DecodeDNSRecords(padded, padded.capacity() - padded.size())}) {
                EXPECT_EQ(d.Error, first[i].Error);
                EXPECT_EQ(d.Answer.Success, first[i].Answer.Success);
                ASSERT_EQ(d.Answer.Records.Result.size(), first[i].Answer.Records.Result.size());
                for (std::size_t r = 0; r < d.Answer.Records.Result.size(); ++r) {
                    EXPECT_EQ(d.Answer.Records.Result[r].Name, first[i].Answer.Records.Result[r].Name);
                    EXPECT_EQ(d.Answer.Records.Result[r].Content, first[i].Answer.Records.Result[r].Content);
                }
            }
        }
    }
    // Agreement with the first pass would also hold if every decode were wrong in the same way, so
    // these lines pin four outcomes outright.
    EXPECT_TRUE(first[0].ok());
    EXPECT_FALSE(first[1].ok());
    EXPECT_TRUE(first[2].ok());
    EXPECT_FALSE(first[4].ok());
}

}  // namespace
