/*
 * Pins down how an endpoint setting becomes the base URL of all requests, and how request URLs are
 * made from that base. ParseEndpoint gives either a base ending in /client/v4/zones/ or an empty
 * URL with a refusal text, and two tables cover both outcomes. EndpointFromEnvironment takes the
 * setting from CF_API_ENDPOINT at each call. The URL functions then join plain text to the base,
 * so its final slash matters.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "cloudflare/endpoint.hpp"

namespace {

using cloudflare::ParseEndpoint;

TEST(Endpoint, AcceptedForms) {
    // A missing scheme means https. Plain http is taken for loopback hosts alone: 127.x.x.x,
    // localhost and [::1]. A given port is kept, even 443, and one final slash is dropped.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "https://api.cloudflare.com/client/v4/zones/"},
        {"api.cloudflare.com", "https://api.cloudflare.com/client/v4/zones/"},
        {"api.example.com:8443", "https://api.example.com:8443/client/v4/zones/"},
        {"https://api.example.com", "https://api.example.com/client/v4/zones/"},
        {"https://api.example.com:443/", "https://api.example.com:443/client/v4/zones/"},
        {"127.0.0.1:4443", "https://127.0.0.1:4443/client/v4/zones/"},
        {"[2001:db8::1]:8443", "https://[2001:db8::1]:8443/client/v4/zones/"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080/client/v4/zones/"},
        {"http://127.1.2.3", "http://127.1.2.3/client/v4/zones/"},
        {"http://localhost:1/", "http://localhost:1/client/v4/zones/"},
        {"http://[::1]:65535", "http://[::1]:65535/client/v4/zones/"},
    };
    for (const auto& [value, url] : cases) {
        SCOPED_TRACE(value);
        auto e = ParseEndpoint(value);
        EXPECT_TRUE(e.ok()) << e.Refusal;
        EXPECT_EQ(e.cloudflareURL, url);
    }
}

TEST(Endpoint, RefusedForms) {
    // Ports must lie between 1 and 65535, and a path, query or user name is not accepted.
    const std::vector<std::string> cases = {
        "http://api.cloudflare.com",  // the key would travel in clear
        "http://192.0.2.1:8080",
        "http://128.0.0.1",
        "http://localhost.example.com",
        "http://[::2]",
        "ftp://api.example.com",
        "https://",
        "api.example.com/client/v4",
        "api.example.com?x=1",
        "user@api.example.com",
        "api example.com",
        "api.example.com:",
        "api.example.com:0",
        "api.example.com:65536",
        "api.example.com:80a",
        "[::1",
        "[nothex]:80",
        "-bad.example.com",
        "bad-.example.com",
        "a..b",
        "256.0.0.1",
        "127.0.0.01",
        "https://api.example.com//",
    };
    for (const std::string& value : cases) {
        SCOPED_TRACE(value);
        auto e = ParseEndpoint(value);
        EXPECT_FALSE(e.ok());
        EXPECT_EQ(e.cloudflareURL, "");
        // The text must name the variable, so the user knows which setting to correct.
        EXPECT_NE(e.Refusal.find("CF_API_ENDPOINT"), std::string::npos) << e.Refusal;
    }
}

TEST(Endpoint, FromTheEnvironment) {
    ::unsetenv("CF_API_ENDPOINT");
    EXPECT_EQ(cloudflare::EndpointFromEnvironment().cloudflareURL,
              "https://api.cloudflare.com/client/v4/zones/");
    ::setenv("CF_API_ENDPOINT", "http://127.0.0.1:9", 1);
    EXPECT_EQ(cloudflare::EndpointFromEnvironment().cloudflareURL, "http://127.0.0.1:9/client/v4/zones/");
    ::setenv("CF_API_ENDPOINT", "http://example.com", 1);
    EXPECT_FALSE(cloudflare::EndpointFromEnvironment().ok());
    ::unsetenv("CF_API_ENDPOINT");
}

TEST(Endpoint, RequestURLs) {
    const std::string base = "https://api.cloudflare.com/client/v4/zones/";
    // The zone list is the base without its final slash.
    EXPECT_EQ(cloudflare::ZoneListURL(base), "https://api.cloudflare.com/client/v4/zones");
    EXPECT_EQ(cloudflare::RecordListURL(base, "abc"), base + "abc/dns_records/");
    EXPECT_EQ(cloudflare::RecordListURL(base, ""), base + "/dns_records/");
    // The id is inserted without escaping; curl's URL parser later rejects one with a space.
    EXPECT_EQ(cloudflare::RecordListURL(base, "a b/c"), base + "a b/c/dns_records/");
    EXPECT_EQ(cloudflare::RecordCreateURL(base, "abc"), base + "abc/dns_records");
}

}  // namespace
