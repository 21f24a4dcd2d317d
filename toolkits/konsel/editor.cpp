/*
 * Edits a UTF-8 string through a byte offset, both owned by the caller, moving by whole characters
 * or by lines split at '\n'. The public functions first pull an offset past the end back to the
 * end, so a cursor left over from a longer value does no harm. Vertical moves measure the cursor's
 * column in display width, not in bytes or characters, and look for that column in the
 * neighbouring line.
 */
#include "editor.hpp"

#include <algorithm>

#include "text.hpp"

namespace konsel {
namespace {

std::size_t clampCursor(const std::string& s, std::size_t cursor) { return std::min(cursor, s.size()); }

// The search begins at pos - 1, so a '\n' at pos still belongs to the line it ends. Position 0 is
// handled apart, because pos - 1 would wrap round and search the whole string.
std::size_t startOfLine(const std::string& s, std::size_t pos) {
    const std::size_t nl = pos == 0 ? std::string::npos : s.rfind('\n', pos - 1);
    return nl == std::string::npos ? 0 : nl + 1;
}

std::size_t endOfLine(const std::string& s, std::size_t pos) {
    const std::size_t nl = s.find('\n', pos);
    return nl == std::string::npos ? s.size() : nl;
}

// The offset in [from, to) at `column` columns from `from`, or `to`.
std::size_t atColumn(const std::string& s, std::size_t from, std::size_t to, int column) {
    std::size_t pos = from;
    int w = 0;
    while (pos < to) {
        std::size_t next = pos;
        const int cw = charWidth(decodeAt(s, next));
        // A wide character that would cross the column stays to the right of the cursor: for
        // column 3 and two characters of width 2, the result lies between them, at column 2.
        if (w + cw > column) {
            break;
        }
        w += cw;
        pos = next;
    }
    return pos;
}

}  // namespace

void insertChar(std::string& s, std::size_t& cursor, char32_t c) {
    cursor = clampCursor(s, cursor);
    std::string bytes;
    appendUtf8(bytes, c);
    s.insert(cursor, bytes);
    cursor += bytes.size();
}

bool eraseBefore(std::string& s, std::size_t& cursor) {
    cursor = clampCursor(s, cursor);
    if (cursor == 0) {
        return false;
    }
    const std::size_t from = prevChar(s, cursor);
    s.erase(from, cursor - from);
    cursor = from;
    return true;
}

bool eraseAt(std::string& s, std::size_t& cursor) {
    cursor = clampCursor(s, cursor);
    if (cursor >= s.size()) {
        return false;
    }
    s.erase(cursor, nextChar(s, cursor) - cursor);
    return true;
}

bool moveLeft(const std::string& s, std::size_t& cursor) {
    cursor = clampCursor(s, cursor);
    const std::size_t before = cursor;
    cursor = prevChar(s, cursor);
    return cursor != before;
}

bool moveRight(const std::string& s, std::size_t& cursor) {
    cursor = clampCursor(s, cursor);
    const std::size_t before = cursor;
    cursor = nextChar(s, cursor);
    return cursor != before;
}

void lineStart(const std::string& s, std::size_t& cursor) { cursor = startOfLine(s, clampCursor(s, cursor)); }

void lineEnd(const std::string& s, std::size_t& cursor) { cursor = endOfLine(s, clampCursor(s, cursor)); }

bool lineUp(const std::string& s, std::size_t& cursor) {
    cursor = clampCursor(s, cursor);
    const std::size_t start = startOfLine(s, cursor);
    if (start == 0) {
        return false;
    }
    const int column = textWidth(std::string_view(s).substr(start, cursor - start));
    // start - 1 is the '\n' ending the line above, so it serves both as a position on that line
    // and as its limit.
    const std::size_t prevStart = startOfLine(s, start - 1);
    cursor = atColumn(s, prevStart, start - 1, column);
    return true;
}

bool lineDown(const std::string& s, std::size_t& cursor) {
    cursor = clampCursor(s, cursor);
    const std::size_t end = endOfLine(s, cursor);
    // No '\n' follows, so this is the last line. A trailing '\n' does leave an empty line to move
    // to, at s.size().
    if (end >= s.size()) {
        return false;
    }
    const std::size_t start = startOfLine(s, cursor);
    const int column = textWidth(std::string_view(s).substr(start, cursor - start));
    cursor = atColumn(s, end + 1, endOfLine(s, end + 1), column);
    return true;
}

}  // namespace konsel
