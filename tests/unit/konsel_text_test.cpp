// UTF-8 decoding, widths and the line editor of the text-console toolkit.
#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>
#include <string>

#include "canvas.hpp"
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
        {"a\tb", 4},                      // a control is shown as ^I
        {"a\xC2\x9B"
         "b",
         6},  // a C1 control as \x9B
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(textWidth(c.text), c.width);
    }
}

// The widths the terminal uses are the C library's under a UTF-8 locale.
TEST(KonselText, WidthsAreTheCLibrarysWcwidth) {
    const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    ASSERT_NE(utf8, nullptr);
    const locale_t before = ::uselocale(utf8);
    struct Case {
        char32_t c;
        int width;
        const char* what;
    } cases[] = {
        {U'a', 1, "ASCII"},
        {U'\u00E9', 1, "Latin-1"},
        {U'\u0301', 0, "combining acute"},
        {U'\u20DD', 0, "combining enclosing circle"},
        {U'\u200B', 0, "zero-width space"},
        {U'\uFE0F', 0, "variation selector"},
        {U'\u65E5', 2, "CJK"},
        {U'\uAC00', 2, "Hangul"},
        {U'\u2705', 2, "check mark emoji"},
        {U'\u274C', 2, "cross mark emoji"},
        {U'\u2B50', 2, "star emoji"},
        {U'\U0001F600', 2, "grinning face"},
        {U'\u2500', 1, "box drawing"},
        {U'\u2026', 1, "ellipsis"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(::wcwidth(static_cast<wchar_t>(c.c)), c.width) << "the table's own expectation";
        EXPECT_EQ(charWidth(c.c), c.width);
    }
    // And the whole printable range agrees.
    int differ = 0;
    for (char32_t c = 0xA0; c <= 0x10FFFF; ++c) {
        const int w = ::wcwidth(static_cast<wchar_t>(c));
        if (w >= 0 && w != charWidth(c)) {
            ++differ;
        }
    }
    EXPECT_EQ(differ, 0);
    ::uselocale(before);
    ::freelocale(utf8);
}

// Text from outside never reaches the terminal as a control: each is shown
// by its name, and the columns counted are the columns drawn.
TEST(KonselText, ControlsAreShownByTheirNames) {
    struct Case {
        std::string text;
        std::string drawn;
    } cases[] = {
        {"a\x1B[2Jb", "a^[[2Jb"},
        {"\x1B]0;pwned\x07", "^[]0;pwned^G"},
        {"tab\there", "tab^Ihere"},
        {"del\x7F", "del^?"},
        {"c1 \xC2\x9B"
         "31m",
         "c1 \\x9B31m"},
        {"a\xE2\x9C\x85"
         "b\xE2\x9D\x8C"
         "c\xE2\xAD\x90"
         "d|",
         "a\xE2\x9C\x85"
         "b\xE2\x9D\x8C"
         "c\xE2\xAD\x90"
         "d|"},
        {"e\xCC\x81|", "e\xCC\x81|"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Canvas canvas(40, 1);
        const int cols = canvas.text(0, 0, c.text);
        EXPECT_EQ(canvas.row(0), c.drawn);
        EXPECT_EQ(cols, textWidth(c.text));
        for (int x = 0; x < canvas.width(); ++x) {
            for (const char b : canvas.at(x, 0).glyph) {
                EXPECT_FALSE(static_cast<unsigned char>(b) < 0x20 || b == 0x7F)
                    << "a control byte at column " << x;
            }
        }
    }
    // The emoji take two columns each, so what follows stays in its column.
    Canvas canvas(20, 1);
    canvas.text(0, 0,
                "a\xE2\x9C\x85"
                "b\xE2\x9D\x8C"
                "c\xE2\xAD\x90"
                "d|");
    EXPECT_EQ(canvas.at(10, 0).glyph, "|");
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
