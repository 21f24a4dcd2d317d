// What the client puts on the wire, against a fake server that records every
// request: the credentials' headers, the methods, the headers every request
// carries, one connection for many requests, and the retries.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "cloudflare/client.hpp"
#include "cloudflare/endpoint.hpp"
#include "tests/fixtures/fake_api/fake_server.hpp"

namespace {

using namespace std::chrono_literals;
using cloudflare::Client;

const std::string okList = R"({"result":[],"success":true,"errors":[]})";

Client quickClient() { return Client(cloudflare::Timeouts{2000ms, 2000ms}); }

// Five calls go out in a fixed order, and the server's log is matched with the table by position.
// An empty email is what makes the client send the credential as a bearer token.
TEST(Requests, KeyAndEmailOrABearerToken) {
    fakeapi::Server server([](fakeapi::Conn& c, const fakeapi::Request&) { c.answer(200, okList); });
    ASSERT_TRUE(server.ok());
    const Client client = quickClient();
    // Holds the address of one record rather than of a zone; both the PUT and the DELETE go there.
    const std::string zone = cloudflare::RecordURL(server.base(), "z1", "r1");
    ASSERT_TRUE(client.ListZones(server.base(), "key", "me@example.com").Records);
    ASSERT_TRUE(client.ListZones(server.base(), "token-123", "").Records);
    ASSERT_TRUE(client.UpdateRecord(zone, R"({"a":1})", "token-123", "").Body);
    ASSERT_TRUE(client.DeleteRecord(zone, "key", "me@example.com").Body);
    ASSERT_TRUE(
        client.CreateRecord(cloudflare::RecordCreateURL(server.base(), "z1"), "{}", "token-123", "").Body);
    // Exactly one request per call: a retry or an extra request would make the count differ from
    // 5.
    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), 5u);
    struct Want {
        const char* method;
        std::string target;
        bool token;
        std::string body;
    };
    const std::vector<Want> want = {
        {"GET", "/client/v4/zones", false, ""},
        {"GET", "/client/v4/zones", true, ""},
        {"PUT", "/client/v4/zones/z1/dns_records/r1", true, R"({"a":1})"},
        {"DELETE", "/client/v4/zones/z1/dns_records/r1", false, ""},
        {"POST", "/client/v4/zones/z1/dns_records", true, "{}"},
    };
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(std::to_string(i) + " " + want[i].method);
        const fakeapi::Request& r = seen[i];
        EXPECT_EQ(r.method, want[i].method);
        EXPECT_EQ(r.target, want[i].target);
        EXPECT_EQ(r.body, want[i].body);
        if (want[i].token) {
            EXPECT_EQ(r.header("Authorization"), "Bearer token-123");
            EXPECT_EQ(r.headerCount("Authorization"), 1u);
            // The two counts are added so that one check covers both headers being absent.
            EXPECT_EQ(r.headerCount("X-Auth-Key") + r.headerCount("X-Auth-Email"), 0u);
        } else {
            EXPECT_EQ(r.header("X-Auth-Key"), "key");
            EXPECT_EQ(r.header("X-Auth-Email"), "me@example.com");
            EXPECT_EQ(r.headerCount("Authorization"), 0u);
        }
        // Content-Type belongs to requests with a body, so the GET and DELETE rows expect none.
        EXPECT_EQ(r.headerCount("Content-Type"), want[i].body.empty() ? 0u : 1u);
    }
    // A token is checked like a key: no line break, no NUL.
    auto refused = client.ListZones(server.base(), "tok\r\nX-Evil: 1", "");
    ASSERT_TRUE(refused.failure);
    // Step::Building shows that the credential was refused while the request was being put
    // together, before anything was sent.
    EXPECT_EQ(refused.failure->step, cloudflare::Step::Building);
    // The length is given explicitly because a string built from the bare literal would end at the
    // NUL and hold only t.
    auto refusedPut = client.UpdateRecord(zone, "{}", std::string("t\0k", 3), "");
    ASSERT_TRUE(refusedPut.failure);
    EXPECT_EQ(refusedPut.failure->step, cloudflare::Step::Building);
    // Still five, so neither refused call reached the server.
    EXPECT_EQ(server.requests().size(), 5u);
}

}  // namespace
