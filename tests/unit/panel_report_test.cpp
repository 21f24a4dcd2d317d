// The failure and error lines: one line each, whatever the server sends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/examples/cloudflare/report.hpp"

namespace {

using cloudflare::APIError;

// Errors are written as code and message, joined by "; ", after the name of the query.
TEST(PanelReport, LinesNameTheQueryAndStayOnOneLine) {
    EXPECT_EQ(panel::apiErrorLine("getZones()", {APIError{9103, "Unknown X-Auth-Key or X-Auth-Email", {}}}),
              "getZones() the API answered with errors: 9103 Unknown X-Auth-Key or X-Auth-Email");
    // The second message holds a line break, a carriage return, escape characters and a bell. Each
    // must come out as visible text, such as \n or \x07, because a raw line break would split the
    // report into two log lines.
    EXPECT_EQ(
        panel::apiErrorLine("getZonefile()",
                            {APIError{6003, "Invalid request headers", {}},
                             APIError{0, "forged\n2026/01/01 00:00:00 line\r\x1b[2J\x1b]0;pwned\a", {}}}),
        "getZonefile() the API answered with errors: 6003 Invalid request headers; "
        "0 forged\\n2026/01/01 00:00:00 line\\r\\x1b[2J\\x1b]0;pwned\\x07");
    // A line break at the end of the detail is escaped like one in the middle, not trimmed, so the
    // expected line ends in a visible \n.
    const cloudflare::Failure f{cloudflare::Step::Sending, "Timeout was reached\n"};
    EXPECT_EQ(panel::failureLine("getZones()", f),
              "getZones() sending the request failed: Timeout was reached\\n");
    EXPECT_EQ(panel::noEndpointLine("curl()"),
              "curl() building the request failed: no API endpoint (CF_API_ENDPOINT was refused)");
}

TEST(PanelReport, RefusalsNameTheStatusTheErrorsAndTheirChain) {
    struct Case {
        const char* name;
        cloudflare::QueryResult r;
        std::string want;
    };
    // Makes a refused result. Success has three states that lead to different wording: true,
    // false, and absent when the answer did not say.
    auto refused = [](long status, std::vector<APIError> errors, std::optional<bool> success, int page) {
        cloudflare::QueryResult r;
        r.Refused = true;
        r.Status = status;
        r.Errors = std::move(errors);
        r.Success = success;
        r.RefusedPage = page;
        return r;
    };
    // A status other than 200 is named: in brackets after the errors, or in the sentence itself
    // when there are none. With status 200 and no errors, the wording depends on whether success
    // was false or absent. The page is added only past the first, so page 1 goes unmentioned and
    // page 3 gives "(page 3)". The causes under an error follow it in brackets, joined by commas.
    const std::vector<Case> cases = {
        {"wrong key", refused(403, {{9103, "Unknown X-Auth-Key or X-Auth-Email", {}}}, false, 1),
         "getZones() the API answered with errors: 9103 Unknown X-Auth-Key or X-Auth-Email (HTTP status "
         "403)"},
        {"error chain",
         refused(400,
                 {{6003,
                   "Invalid request headers",
                   {{6103, "Invalid format for X-Auth-Key header", {}},
                    {6111, "Invalid format for Authorization", {}}}}},
                 false, 1),
         "getZones() the API answered with errors: 6003 Invalid request headers (6103 Invalid format for "
         "X-Auth-Key "
         "header, 6111 Invalid format for Authorization) (HTTP status 400)"},
        {"403 without errors", refused(403, {}, false, 1),
         "getZones() the API answered with HTTP status 403 and no errors"},
        {"redirect with JSON", refused(302, {}, true, 1),
         "getZones() the API answered with HTTP status 302 and no errors"},
        {"success false on page 3", refused(200, {{971, "slow down", {}}}, false, 3),
         "getZones() the API answered with errors: 971 slow down (page 3)"},
        {"success false, no errors", refused(200, {}, false, 1),
         "getZones() the API answered success false and no errors"},
        {"no success at all", refused(200, {}, std::nullopt, 1),
         "getZones() the API answered without \"success\": true"},
        {"429 on page 2", refused(429, {}, std::nullopt, 2),
         "getZones() the API answered with HTTP status 429 and no errors (page 2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(panel::refusalLine("getZones()", c.r), c.want);
        // For a refused result the general check must give the same line as refusalLine, so
        // callers can use either.
        EXPECT_EQ(panel::queryProblem("getZones()", c.r), c.want);
    }
    // Not refused and holding a default-made record set: this must count as no problem, even
    // though no record was filled in.
    cloudflare::QueryResult fine;
    fine.Records = cloudflare::DNSRecords{};
    EXPECT_FALSE(panel::queryProblem("getZones()", fine));
}

}  // namespace
