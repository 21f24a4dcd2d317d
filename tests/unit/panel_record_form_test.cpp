// The zone tab's record form: what the API would refuse, said before Save;
// the TTL choices; and the outcome line made of an answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/examples/cloudflare/outcome.hpp"
#include "gui/examples/cloudflare/record_form.hpp"

namespace {

// Each row is checked against the zone example.com, and the warning is compared whole. An empty
// warning means the form has nothing to object to.
TEST(RecordForm, WarnsOfWhatTheAPIWouldRefuse) {
    struct Case {
        const char* type;
        const char* name;
        const char* content;
        const char* priority;
        std::string warning;
    };
    // The prefix appears once per warning, however many reasons follow it. The MX row for
    // a.example.net has two, joined by "; ", with the priority before the zone.
    const std::string head = "The API would refuse this: ";
    // The rows probe the edges of each rule. Priority 65536 is one past the top and gets the same
    // text as a missing one. A name may be short, "@", or full with or without a final dot, but
    // badexample.com is refused: ending in the zone's letters is not enough without a dot before
    // them. The CNAME target lies outside the zone and passes, since only the record's name is
    // held to it.
    const std::vector<Case> cases = {
        {"A", "www", "192.0.2.1", "", ""},
        {"AAAA", "www", "2001:db8::1", "", ""},
        {"AAAA", "www", "192.0.2.1", "", head + "an IPv4 address for AAAA"},
        {"A", "www", "2001:db8::1", "", head + "an IPv6 address for A"},
        {"A", "www", "not an address", "", head + "A needs an IPv4 address"},
        {"MX", "@", "mail.example.com", "10", ""},
        {"MX", "@", "mail.example.com", "", head + "no priority for MX (0 to 65535)"},
        {"MX", "@", "mail.example.com", "65536", head + "no priority for MX (0 to 65535)"},
        {"TXT", "www.example.com", "x", "", ""},
        {"TXT", "example.com.", "x", "", ""},
        {"TXT", "www.example.org", "x", "", head + "www.example.org is outside the zone example.com"},
        {"TXT", "badexample.com", "x", "", head + "badexample.com is outside the zone example.com"},
        {"MX", "a.example.net", "m", "",
         head + "no priority for MX (0 to 65535); a.example.net is outside the zone example.com"},
        // Types the form does not judge pass.
        {"CNAME", "www", "target.example.net", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.name + " " + c.content);
        EXPECT_EQ(panel::refusalWarning(c.type, c.name, c.content, c.priority, "example.com"), c.warning);
    }
}

// Only the first and last labels are fixed here. The loop takes each choice from seconds to text
// and back, so a label the parser cannot read, or one shared by two choices, fails.
TEST(RecordForm, TTLChoicesReadBack) {
    ASSERT_EQ(panel::ttlChoices().front().label, "Auto");
    ASSERT_EQ(panel::ttlChoices().back().label, "1 day");
    for (const panel::TTLChoice& c : panel::ttlChoices()) {
        SCOPED_TRACE(std::string(c.label));
        EXPECT_EQ(panel::ttlFromText(panel::ttlChoiceText(c.seconds)), c.seconds);
    }
    // A record's TTL that is no choice is shown in seconds and read back.
    EXPECT_EQ(panel::ttlChoiceText(250), "250 s");
    EXPECT_EQ(panel::ttlFromText("250 s"), 250);
    // Text without a number gives no value at all, so a caller can tell it from a real TTL.
    EXPECT_EQ(panel::ttlFromText("soon"), std::nullopt);
    EXPECT_TRUE(panel::proxiable("CNAME"));
    EXPECT_FALSE(panel::proxiable("TXT"));
    EXPECT_FALSE(panel::proxiable("MX"));
}

// Covers how an answer is judged and which record the line names: the one in the answer where it
// is given, otherwise the one that was sent.
TEST(Outcome, OneLinePerAnswer) {
    using panel::RecordAction;
    struct Case {
        const char* name;
        RecordAction action;
        cloudflare::PostResult result;
        std::string line;
    };
    const panel::SentRecord sent{"A", "a1", "192.0.2.77"};
    // Makes a result for a server that did answer: a body, no failure and a status. The "no
    // server" row is built by hand, as it has a failure instead of a body.
    const auto answer = [](long status, std::string body) {
        return cloudflare::PostResult{std::move(body), std::nullopt, status};
    };
    // Success needs both a good status and success true: status 500 with success true is still
    // refused. A refusal lists its errors as code and message, joined by "; ", and falls back to
    // the HTTP status when there are none. The escape character in a message is printed as the
    // four characters \x1b.
    const std::vector<Case> cases = {
        {"created, from the answer", RecordAction::Create,
         answer(
             200,
             R"({"success":true,"errors":[],"result":{"type":"A","name":"a1.example.com","content":"192.0.2.77"}})"),
         "Created A a1.example.com \u2192 192.0.2.77"},
        {"updated", RecordAction::Update,
         answer(
             200,
             R"({"success":true,"errors":[],"result":{"type":"A","name":"a1.example.com","content":"192.0.2.8"}})"),
         "Updated A a1.example.com \u2192 192.0.2.8"},
        {"deleted: the answer names only the id", RecordAction::Delete,
         answer(200, R"({"success":true,"errors":[],"result":{"id":"r1"}})"), "Deleted A a1"},
        {"refused with errors", RecordAction::Create,
         answer(400,
                R"({"success":false,"errors":[{"code":9005,"message":"Content for A record is invalid"}]})"),
         "Refused: 9005 Content for A record is invalid"},
        {"two errors", RecordAction::Create,
         answer(400, R"({"success":false,"errors":[{"code":1,"message":"a"},{"code":2,"message":"b"}]})"),
         "Refused: 1 a; 2 b"},
        {"a status without errors", RecordAction::Delete, answer(403, R"({"success":false})"),
         "Refused: HTTP 403"},
        {"success with a bad status", RecordAction::Create, answer(500, R"({"success":true,"errors":[]})"),
         "Refused: HTTP 500"},
        {"not JSON", RecordAction::Create, answer(502, "<html>"),
         "Refused: HTTP 502 with an answer that is not JSON"},
        {"control characters escaped", RecordAction::Create,
         answer(400, "{\"success\":false,\"errors\":[{\"code\":1,\"message\":\"a\\u001b[2Jb\"}]}"),
         R"(Refused: 1 a\x1b[2Jb)"},
        {"no server", RecordAction::Create,
         cloudflare::PostResult{std::nullopt,
                                cloudflare::Failure{cloudflare::Step::Sending, "Connection refused"}, 0},
         "No answer: Connection refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(panel::outcomeLine(c.action, c.result, sent), c.line);
    }
}

}  // namespace
