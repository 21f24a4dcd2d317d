/*
 * Checks the JSON text sent for a DNS record and the masking of a key. Bodies are compared
 * character by character, so key order and spacing are part of what is fixed, not just the
 * meaning. The escaping test also passes each body through formatJSON() to show that it still
 * parses.
 */
#include <gtest/gtest.h>

#include "cloudflare/body.hpp"
#include "cloudflare/json.hpp"
#include "cloudflare/mask.hpp"

namespace {

TEST(RequestBody, DialogDefaults) {
    // The ttl and proxied values are written bare, as a number and a boolean, and fields with no
    // text still keep their keys.
    EXPECT_EQ(cloudflare::RequestBody("127.0.0.1", "www", "AAAA", 3600, false),
              R"({"content": "127.0.0.1", "name": "www", "type": "AAAA", "ttl": 3600, "proxied": false, )"
              R"("comment": "BREL DNS Control Panel"})");
    EXPECT_EQ(cloudflare::RequestBody("", "", "", 3600, true),
              R"({"content": "", "name": "", "type": "", "ttl": 3600, "proxied": true, )"
              R"("comment": "BREL DNS Control Panel"})");
}

// The written column includes the surrounding quotes. In the backslash case three backslashes
// become six. The control character case gives its length, 4, because the text holds a zero byte
// that would otherwise end it. In the last case FF is never valid and C3 lacks its second byte, so
// each becomes its own U+FFFD.
TEST(RequestBody, EscapesOnlyWhatJSONRequires) {
    struct Case {
        const char* name;
        std::string content;
        std::string written;
    };
    const std::vector<Case> cases = {
        {"quotes", R"(v=spf1 "a")", R"("v=spf1 \"a\"")"},
        {"backslashes", R"(a\b\\c)", R"("a\\b\\\\c")"},
        {"short control escapes", "a\nb\tc\rd\be\ff", R"("a\nb\tc\rd\be\ff")"},
        {"other control characters", std::string("\x01\x1f\0x", 4), R"("\u0001\u001f\u0000x")"},
        {"UTF-8 unchanged", "caf\xC3\xA9 \xF0\x9F\x98\x80", "\"caf\xC3\xA9 \xF0\x9F\x98\x80\""},
        {"html characters unchanged", "<a>&", "\"<a>&\""},
        {"DEL unchanged", "\x7f", "\"\x7f\""},
        {"invalid UTF-8 replaced", "a\xFF\xC3", "\"a\xEF\xBF\xBD\xEF\xBF\xBD\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string body = cloudflare::RequestBody(c.content, "n", "TXT", 3600, false);
        EXPECT_EQ(body, "{\"content\": " + c.written +
                            R"(, "name": "n", "type": "TXT", "ttl": 3600, "proxied": false, )"
                            R"("comment": "BREL DNS Control Panel"})");
        // Whatever the value, the body stays one valid JSON text.
        auto f = cloudflare::formatJSON(body);
        EXPECT_TRUE(f.ok()) << f.Error;
        // A line feed in the value must appear as an escape, so the body stays on one line.
        EXPECT_EQ(body.find('\n'), std::string::npos);
    }
}

// An unset optional drops its key altogether instead of writing null. False is a set value: the
// first case still writes proxied, while the MX case leaves it out and puts priority after ttl.
TEST(RequestBody, RecordFieldsWriteProxiedAndPriorityOnlyWhenSet) {
    struct Case {
        const char* name;
        cloudflare::RecordFields fields;
        const char* written;
    };
    const std::vector<Case> cases = {
        {"as the preset dialog",
         {"127.0.0.1", "www", "AAAA", 3600, false, std::nullopt},
         R"({"content": "127.0.0.1", "name": "www", "type": "AAAA", "ttl": 3600, "proxied": false, )"
         R"("comment": "BREL DNS Control Panel"})"},
        {"MX with a priority, no proxied",
         {"mail.example.com", "@", "MX", 1, std::nullopt, 10},
         R"({"content": "mail.example.com", "name": "@", "type": "MX", "ttl": 1, "priority": 10, )"
         R"("comment": "BREL DNS Control Panel"})"},
        {"TXT: neither",
         {"v=spf1 -all", "t", "TXT", 86400, std::nullopt, std::nullopt},
         R"({"content": "v=spf1 -all", "name": "t", "type": "TXT", "ttl": 86400, )"
         R"("comment": "BREL DNS Control Panel"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cloudflare::RequestBody(c.fields), c.written);
    }
    // The old form is the new one with proxied set.
    EXPECT_EQ(cloudflare::RequestBody("a", "b", "A", 60, true),
              cloudflare::RequestBody(cloudflare::RecordFields{"a", "b", "A", 60, true, std::nullopt}));
}

// Counts characters, not bytes: the second-to-last valid key has 4 bytes but 3 characters, so 3
// asterisks, and a single 4-byte character gives one. Bytes that are not valid UTF-8 count one
// each, so FF FE gives two.
TEST(MaskedKey, OneAsteriskPerCharacter) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"a", "*"},
        {"0123456789abcdef0123456789abcdef01234", std::string(37, '*')},
        {"k\xC3\xA9y", "***"},
        {"\xF0\x9F\x98\x80", "*"},
        {"\xFF\xFE", "**"},
    };
    for (const auto& [key, masked] : cases) {
        SCOPED_TRACE(key);
        EXPECT_EQ(cloudflare::MaskedKey(key), masked);
    }
}

}  // namespace
