// UTF-8 decoding, widths and the line editor of the text-console toolkit.
#include <gtest/gtest.h>

#include <string>

#include "editor.hpp"
#include "text.hpp"

namespace konsel {
namespace {

TEST(KonselText, WidthsAndMalformedInput) {
    struct Case {
        std::string text;
        int width;
    } cases[] = {
        {"abc", 3},
        {"gr\xC3\xBC\xC3\x9F", 4},        // two two-byte characters
        {"\xE6\x97\xA5\xE6\x9C\xAC", 4},  // two wide characters
        {"e\xCC\x81", 1},                 // a combining accent takes no column
        {"\xFF\xFE", 2},                  // stray bytes: one replacement each
        {"\xE6\x97", 2},                  // a cut-off sequence
        {"\xC0\xAF", 2},                  // an overlong '/' is no character
        {"a\tb", 2},                      // a control takes no column
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(textWidth(c.text), c.width);
    }
}

TEST(KonselText, FitWidthNeverSplitsACharacter) {
    EXPECT_EQ(fitWidth("abcdef", 3), "abc");
    EXPECT_EQ(fitWidth("\xE6\x97\xA5\xE6\x9C\xAC", 3), "\xE6\x97\xA5");
    EXPECT_EQ(fitWidth("a\xC3\xBC", 2), "a\xC3\xBC");
    EXPECT_EQ(fitWidth("abc", 0), "");
}

TEST(KonselEditor, EditsWholeCharacters) {
    std::string s;
    std::size_t cursor = 0;
    for (const char32_t c : {U'a', U'\u00FC', U'\u65E5', U'b'}) {
        insertChar(s, cursor, c);
    }
    EXPECT_EQ(s,
              "a\xC3\xBC\xE6\x97\xA5"
              "b");
    EXPECT_TRUE(moveLeft(s, cursor));
    EXPECT_TRUE(eraseBefore(s, cursor));  // the wide character, all three bytes
    EXPECT_EQ(s,
              "a\xC3\xBC"
              "b");
    lineStart(s, cursor);
    EXPECT_EQ(cursor, 0U);
    EXPECT_FALSE(eraseBefore(s, cursor));
    EXPECT_TRUE(moveRight(s, cursor));
    EXPECT_TRUE(eraseAt(s, cursor));
    EXPECT_EQ(s, "ab");
    lineEnd(s, cursor);
    EXPECT_FALSE(eraseAt(s, cursor));
    EXPECT_FALSE(moveRight(s, cursor));
}

TEST(KonselEditor, LinesKeepTheColumn) {
    const std::string s = "first line\nab\nthird line";
    std::size_t cursor = 8;  // in "first line", column 8
    EXPECT_FALSE(lineUp(s, cursor));
    EXPECT_TRUE(lineDown(s, cursor));
    EXPECT_EQ(cursor, 13U);  // the end of "ab": the line is shorter
    EXPECT_TRUE(lineDown(s, cursor));
    EXPECT_EQ(cursor, 16U);  // column 2 of "third line"
    EXPECT_FALSE(lineDown(s, cursor));
    lineStart(s, cursor);
    EXPECT_EQ(cursor, 14U);
    lineEnd(s, cursor);
    EXPECT_EQ(cursor, s.size());
}

}  // namespace
}  // namespace konsel
