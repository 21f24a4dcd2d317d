// The failure and error lines: one line each, whatever the server sends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/examples/cloudflare/report.hpp"

namespace {

TEST(PanelReport, LinesNameTheQueryAndStayOnOneLine) {
    using cloudflare::APIError;
    EXPECT_EQ(panel::apiErrorLine("getZones()", {APIError{9103, "Unknown X-Auth-Key or X-Auth-Email"}}),
              "getZones() the API answered with errors: 9103 Unknown X-Auth-Key or X-Auth-Email");
    EXPECT_EQ(
        panel::apiErrorLine("getZonefile()", {APIError{6003, "Invalid request headers"},
                                              APIError{0, "forged\n2026/01/01 00:00:00 line\r\x1b[2J"}}),
        "getZonefile() the API answered with errors: 6003 Invalid request headers; "
        "0 forged 2026/01/01 00:00:00 line  [2J");
    const cloudflare::Failure f{cloudflare::Step::Sending, "Timeout was reached\n"};
    EXPECT_EQ(panel::failureLine("getZones()", f),
              "getZones() sending the request failed: Timeout was reached ");
    EXPECT_EQ(panel::noEndpointLine("curl()"),
              "curl() building the request failed: no API endpoint (CF_API_ENDPOINT was refused)");
}

}  // namespace
