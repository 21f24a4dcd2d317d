// UTF-8 text as the screen sees it: code points, their column widths, and
// cutting a text to a number of columns. Pure functions, any thread. Widths
// are the C library's wcwidth under its UTF-8 locale, read once into a table,
// so they do not depend on the calling thread's locale.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace konsel {

// Decodes one code point at s[pos], advancing pos; a malformed byte decodes
// as U+FFFD and consumes one byte, so no input can stall or garble a loop.
char32_t decodeAt(std::string_view s, std::size_t& pos);
void appendUtf8(std::string& out, char32_t c);

// The columns c takes on the screen: 0 for combining marks, 2 for wide
// (East Asian, emoji), else 1; a control takes the columns of how it is shown
// (see shownAs).
int charWidth(char32_t c);
// What is drawn for c when it is no printable character: "^X" for C0
// controls and DEL, "\xNN" for C1 controls, U+FFFD for a code point the C
// library calls unprintable; empty for every other character (drawn as it is).
std::string shownAs(char32_t c);
int textWidth(std::string_view s);

// Byte offset of the code point before / after pos (pos itself at the ends).
std::size_t prevChar(std::string_view s, std::size_t pos);
std::size_t nextChar(std::string_view s, std::size_t pos);

// The longest prefix of s that fits in cols columns.
std::string fitWidth(std::string_view s, int cols);

// s as it fits in cols columns: whole, or cut with a final "…".
std::string cutToWidth(std::string_view s, int cols);

// s split at '\n' (a trailing newline gives a last empty line).
std::vector<std::string_view> splitLines(std::string_view s);

}  // namespace konsel
