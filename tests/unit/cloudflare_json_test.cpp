/*
 * Pins down how JSON text is re-indented and how text is made printable, by comparing exact output
 * strings. Tables of cases go through formatJSON, which gives either the formatted text or an
 * error with an empty text. The display tests build on that function: they take its output as the
 * whole and check where FormatForDisplay cuts it. Printable is tested apart, since it escapes raw
 * text and knows nothing of JSON, and the two differ in which characters they escape.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cloudflare/json.hpp"
#include "cloudflare/printable.hpp"
#include "cloudflare/records.hpp"

namespace {

using cloudflare::formatJSON;

struct Case {
    const char* name;
    std::string in;
    std::string out;
};

// Uses EXPECT throughout, so one wrong case doesn't hide those after it; the trace adds the case's
// name to a failure.
void expectFormats(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto f = formatJSON(c.in);
        EXPECT_TRUE(f.ok()) << f.Error;
        EXPECT_EQ(f.Text, c.out);
    }
}

// Numbers pass through a double and come back as the shortest digits that read as the same value.
// So 12345678901234567890 keeps 17 digits and is filled up with zeros. Exponent form starts at
// 1e21 and below 1e-6. A value too small becomes 0 and keeps its sign, while one too large is
// refused in a test further down.
TEST(FormatJSON, NumbersAsSixtyFourBitFloats) {
    expectFormats({
        {"integer", "3600", "3600"},
        {"1e21 turns to exponent form", "1e21", "1e+21"},
        {"1e20 stays plain", "1e20", "100000000000000000000"},
        {"1e-7 turns to exponent form", "1e-7", "1e-7"},
        {"1e-6 stays plain", "0.000001", "0.000001"},
        {"fraction", "0.1", "0.1"},
        {"negative zero", "-0", "-0"},
        {"negative zero fraction", "-0.0", "-0"},
        {"beyond 64-bit integers", "12345678901234567890", "12345678901234567000"},
        {"beyond 64 bits by far", "123456789012345678901234567890", "1.2345678901234568e+29"},
        {"one and a half", "1.5", "1.5"},
        {"exponent written out", "3.6e3", "3600"},
        {"upper case exponent", "1E+2", "100"},
        {"two exponent digits kept", "1.5e-10", "1.5e-10"},
        {"negative exponent form", "-2.5e-8", "-2.5e-8"},
        {"large exponent", "1.7976931348623157e308", "1.7976931348623157e+308"},
        {"underflow reads as zero", "1e-400", "0"},
        {"negative underflow", "-1e-400", "-0"},
        {"smallest denormal", "5e-324", "5e-324"},
        {"shortest round trip", "0.30000000000000004", "0.30000000000000004"},
        {"many digits", "3.14159265358979323846", "3.141592653589793"},
    });
}

TEST(FormatJSON, SortsIndentsAndEscapes) {
    expectFormats({
        {"sorted by bytes", R"({"b":1,"a":2,"B":3,"aa":4})",
         "{\n    \"B\": 3,\n    \"a\": 2,\n    \"aa\": 4,\n    \"b\": 1\n}"},
        {"nesting", R"({"x":[1,{"z":null,"y":true}],"w":false})",
         "{\n    \"w\": false,\n    \"x\": [\n        1,\n        {\n            \"y\": true,\n            "
         "\"z\": null\n"
         "        }\n    ]\n}"},
        {"empty containers", R"({"o":{},"a":[],"n":[[]]})",
         "{\n    \"a\": [],\n    \"n\": [\n        []\n    ],\n    \"o\": {}\n}"},
        {"empty top level", " {} ", "{}"},
        {"scalar top level", " \"x\" ", "\"x\""},
        {"last duplicate wins", R"({"a":1,"b":2,"a":3})", "{\n    \"a\": 3,\n    \"b\": 2\n}"},
        {"html characters", R"(["<a href=\"x\">&amp;</a>"])",
         "[\n    \"\\u003ca href=\\\"x\\\"\\u003e\\u0026amp;\\u003c/a\\u003e\"\n]"},
        {"line and paragraph separators",
         "[\"a\xE2\x80\xA8"
         "b\\u2029c\"]",
         "[\n    \"a\\u2028b\\u2029c\"\n]"},
        {"control characters", R"(["\u0001\n\t\r\b\f\u001f\u007f"])",
         "[\n    \"\\u0001\\n\\t\\r\\b\\f\\u001f\x7f\"\n]"},
        {"slash unescaped", R"(["a\/b\\c"])", "[\n    \"a/b\\\\c\"\n]"},
        {"surrogate pair", R"(["\ud83d\ude00"])", "[\n    \"\xF0\x9F\x98\x80\"\n]"},
        {"unpaired surrogates", R"(["\ud800x\udc00"])", "[\n    \"\xEF\xBF\xBDx\xEF\xBF\xBD\"\n]"},
        {"invalid UTF-8 bytes", "[\"a\xFF\xC3\"]", "[\n    \"a\xEF\xBF\xBD\xEF\xBF\xBD\"\n]"},
        {"UTF-8 passes", "[\"\xC3\xA9\xE2\x82\xAC\"]", "[\n    \"\xC3\xA9\xE2\x82\xAC\"\n]"},
        {"escaped keys sorted unescaped", R"({"\u0062":1,"a":2})", "{\n    \"a\": 2,\n    \"b\": 1\n}"},
    });
}

TEST(FormatJSON, TheRequestBodyShownInTheDialog) {
    auto f = formatJSON(
        R"({"content": "127.0.0.1", "name": "www", "type": "AAAA", "ttl": 3600, "proxied": false, )"
        R"("comment": "BREL DNS Control Panel"})");
    ASSERT_TRUE(f.ok()) << f.Error;
    EXPECT_EQ(
        f.Text,
        "{\n    \"comment\": \"BREL DNS Control Panel\",\n    \"content\": \"127.0.0.1\",\n"
        "    \"name\": \"www\",\n    \"proxied\": false,\n    \"ttl\": 3600,\n    \"type\": \"AAAA\"\n}");
}

// Whatever is not exactly one JSON value must fail, including input that starts well, such as "{}
// x" or "1 2".
TEST(FormatJSON, RefusesWhatIsNotOneValue) {
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"whitespace", " \n\t "},
        {"html", "<html><body>502 Bad Gateway</body></html>"},
        {"truncated object", R"({"a": 1)"},
        {"truncated string", R"(["abc)"},
        {"truncated escape", R"(["\u12)"},
        {"trailing comma", "[1,]"},
        {"trailing object comma", R"({"a":1,})"},
        {"missing colon", R"({"a" 1})"},
        {"missing comma", "[1 2]"},
        {"two values", "1 2"},
        {"trailing garbage", "{} x"},
        {"leading zero", "01"},
        {"bare minus", "-"},
        {"point without digits", "1."},
        {"exponent without digits", "1e"},
        {"plus sign", "+1"},
        {"NaN", "NaN"},
        {"overflow", "1e400"},
        {"bad literal", "tru"},
        {"bad escape", R"(["\x"])"},
        {"raw control character", "[\"a\nb\"]"},
        {"key not a string", "{1:2}"},
        {"single quotes", "['a']"},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        auto f = formatJSON(text);
        EXPECT_FALSE(f.ok());
        // A failure leaves no partial text behind, so a caller can't show half of a broken answer.
        EXPECT_EQ(f.Text, "");
        EXPECT_NE(f.Error, "");
    }
}

// The depth limit is exact: MaxDepth levels pass and one more fails. Beyond it, size alone must do
// no harm, whether the brackets are closed or not.
TEST(FormatJSON, NestingLimitAndHostileSizes) {
    auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    EXPECT_TRUE(formatJSON(nested(cloudflare::MaxDepth)).ok());
    EXPECT_FALSE(formatJSON(nested(cloudflare::MaxDepth + 1)).ok());
    // Far deeper than any call stack would take: a failure, not a crash.
    EXPECT_FALSE(formatJSON(std::string(1'000'000, '[')).ok());
    EXPECT_FALSE(formatJSON(nested(1'000'000)).ok());
    // 100 MB of blanks hold no value, so this fails like an empty text.
    EXPECT_FALSE(formatJSON(std::string(100'000'000, ' ')).ok());
    // The depth test above nests arrays; this one nests 1000 objects, with a 1 at the centre.
    std::string objects;
    for (int i = 0; i < 1000; ++i)
        objects += "{\"a\":";
    objects += "1" + std::string(1000, '}');
    auto f = formatJSON(objects);
    ASSERT_TRUE(f.ok()) << f.Error;
    // 16 characters reach three blanks into the third line, enough to see the nesting and the
    // indent.
    EXPECT_EQ(f.Text.substr(0, 16), "{\n    \"a\": {\n   ");
}

}  // namespace

namespace {

TEST(FormatForDisplay, WholeWhenItFitsCutAtALineWithTheRestCounted) {
    const std::string text = R"({"b": [1, 2, 3], "a": "x"})";
    const std::string whole = cloudflare::formatJSON(text).Text;
    EXPECT_EQ(cloudflare::FormatForDisplay(text), whole);
    EXPECT_EQ(cloudflare::FormatForDisplay(text, whole.size()), whole);
    // Cut: whole lines only, then how many bytes were left out.
    const std::string cut = cloudflare::FormatForDisplay(text, 20);
    // With a limit of 20, the last line break at or before index 19 is at 15, right after the "a"
    // line. So 15 of the 66 bytes are kept and 51 are reported as left out, the break itself
    // included.
    const std::string kept = whole.substr(0, whole.rfind('\n', 19));
    EXPECT_EQ(cut, kept + "\n(" + std::to_string(whole.size() - kept.size()) +
                       " more bytes of the answer left out)");
    EXPECT_EQ(cloudflare::FormatForDisplay("not json"), "");
    // 9,999 deep: about 400 MB re-indented, 1 MiB shown, the rest counted.
    const std::string deep = std::string(9999, '[') + std::string(9999, ']');
    const std::string shown = cloudflare::FormatForDisplay(deep);
    // The 64 leaves room for the closing notice, which comes on top of the limit.
    EXPECT_LE(shown.size(), cloudflare::DisplayLimit + 64);
    EXPECT_TRUE(shown.ends_with(" more bytes of the answer left out)"));
    const std::size_t left = std::stoull(shown.substr(shown.rfind('(') + 1));
    // The last line break stands right behind the kept text, so its position is the kept length.
    // Added to the number in the notice it must give the full size; in the small case above, 15 +
    // 51 = 66.
    const std::size_t total = shown.rfind('\n') + left;
    EXPECT_EQ(total, cloudflare::formatJSON(deep).Text.size());
}

TEST(Printable, PlainTextKeptControlsEscaped) {
    struct Case {
        std::string in, want;
    };
    // Control characters become escapes, while a backslash already in the text stays single. Valid
    // UTF-8 passes, even the line separator that formatJSON escapes; DEL is the reverse, escaped
    // here and passed there. A C1 control such as C2 9B is shown by its code point, a byte that is
    // not valid UTF-8 by its value. The NUL case gives its length, 5, since the string would
    // otherwise end at the NUL.
    const std::vector<Case> cases = {
        {"www.example.com \"v=spf1 -all\" back\\slash", "www.example.com \"v=spf1 -all\" back\\slash"},
        {"caf\xC3\xA9 \xE2\x80\xA8 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x80\xA8 \xF0\x9F\x98\x80"},
        {"a\nb\rc\td", "a\\nb\\rc\\td"},
        {"\x1b[2J\x1b]0;t\x07\x7f", "\\x1b[2J\\x1b]0;t\\x07\\x7f"},
        {std::string("nul\0!", 5), "nul\\x00!"},
        {"c1 \xC2\x9B"
         "1m \xC2\x85",
         "c1 \\u009b1m \\u0085"},
        {"bad \xFF\xC3 end", "bad \\xff\\xc3 end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        EXPECT_EQ(cloudflare::Printable(c.in), c.want);
    }
}

}  // namespace
