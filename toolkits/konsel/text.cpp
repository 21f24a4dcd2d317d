/*
 * Turns UTF-8 bytes into code points and back, and measures, steps through and cuts text by screen
 * columns. decodeAt() is the base: textWidth(), nextChar() and fitWidth() advance by it, so they
 * agree on where a malformed sequence ends. charWidth() settles ASCII and control characters
 * itself and asks libraryWidth() for the rest, which searches a run table built on first use or,
 * without a UTF-8 locale, fixed ranges. charWidth() and shownAs() must change together, because
 * the columns counted have to match the text drawn.
 */
#include "text.hpp"

#include <algorithm>
#include <array>
#include <clocale>
#include <cstdint>
#include <cwchar>
#include <utility>

namespace konsel {
namespace {

struct Range {
    char32_t lo, hi;
};

constexpr std::array<Range, 12> wideRanges{{
    {0x1100, 0x115F},
    {0x2E80, 0x303E},
    {0x3041, 0x33FF},
    {0x3400, 0x4DBF},
    {0x4E00, 0x9FFF},
    {0xA000, 0xA4CF},
    {0xAC00, 0xD7A3},
    {0xF900, 0xFAFF},
    {0xFE30, 0xFE4F},
    {0xFF00, 0xFF60},
    {0xFFE0, 0xFFE6},
    {0x1F300, 0x1FAFF},
}};

constexpr std::array<Range, 7> zeroRanges{{
    {0x0300, 0x036F},
    {0x1AB0, 0x1AFF},
    {0x1DC0, 0x1DFF},
    {0x200B, 0x200F},
    {0x20D0, 0x20FF},
    {0xFE00, 0xFE0F},
    {0xFE20, 0xFE2F},
}};

template <std::size_t N>
bool inRanges(const std::array<Range, N>& ranges, char32_t c) {
    return std::any_of(ranges.begin(), ranges.end(), [c](Range r) { return c >= r.lo && c <= r.hi; });
}

// Only where the C library has no UTF-8 locale at all.
int fallbackWidth(char32_t c) {
    if (inRanges(zeroRanges, c)) {
        return 0;
    }
    return inRanges(wideRanges, c) || (c >= 0x20000 && c <= 0x3FFFD) ? 2 : 1;
}

// wcwidth of every code point, as runs: a run holds from its first code
// point up to the next run's. About 3,000 runs; made once, in a few ms.
struct Run {
    char32_t first;
    std::int8_t width;  // -1: unprintable
};

const std::vector<Run>* makeRuns() {
    locale_t loc = nullptr;
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
        loc = ::newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(nullptr));
        if (loc != nullptr) {
            break;
        }
    }
    if (loc == nullptr) {
        return nullptr;
    }
    // uselocale() switches this thread alone. The old locale has to be back before freelocale(),
    // since a locale in use must not be freed.
    const locale_t before = ::uselocale(loc);
    auto* runs = new std::vector<Run>;  // never freed: read to the end
    // No width is 100, so the first code point opens a run and the table is never empty.
    std::int8_t last = 100;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        const int w = ::wcwidth(static_cast<wchar_t>(c));
        const auto v = static_cast<std::int8_t>(w < 0 ? -1 : w);
        if (v != last) {
            runs->push_back({c, v});
            last = v;
        }
    }
    ::uselocale(before);
    ::freelocale(loc);
    return runs;
}

// -1 for unprintable code points, else the C library's width.
int libraryWidth(char32_t c) {
    static const std::vector<Run>* const runs = makeRuns();
    if (runs == nullptr) {
        return fallbackWidth(c);
    }
    // Finds the first run that starts after c; the one before it covers c. With runs starting at
    // 0x300 and 0x370, 0x301 lands on the second and takes the width of the first.
    const auto after =
        std::upper_bound(runs->begin(), runs->end(), c, [](char32_t v, const Run& r) { return v < r.first; });
    return after == runs->begin() ? -1 : std::prev(after)->width;
}

bool isC0(char32_t c) { return c < 0x20 || c == 0x7F; }
bool isC1(char32_t c) { return c >= 0x80 && c < 0xA0; }

}  // namespace

char32_t decodeAt(std::string_view s, std::size_t& pos) {
    // pos must be below s.size(); it is not checked here.
    const auto b0 = static_cast<unsigned char>(s[pos]);
    int len = 0;
    char32_t c = 0;
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        c = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        c = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        c = b0 & 0x07;
    } else {
        ++pos;
        return 0xFFFD;
    }
    // A sequence cut off by the end gives up its lead byte alone: E2 82 yields U+FFFD twice, once
    // per byte.
    if (pos + static_cast<std::size_t>(len) > s.size()) {
        ++pos;
        return 0xFFFD;
    }
    for (int i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(s[pos + static_cast<std::size_t>(i)]);
        if ((b & 0xC0) != 0x80) {
            ++pos;
            return 0xFFFD;
        }
        c = (c << 6) | (b & 0x3F);
    }
    // Overlong forms, surrogates and values past Unicode are not characters.
    static constexpr char32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
    // minimum is indexed by the sequence length. C0 AF would give 0x2F, below the 0x80 that two
    // bytes need, so it is refused.
    if (c < minimum[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++pos;
        return 0xFFFD;
    }
    pos += static_cast<std::size_t>(len);
    return c;
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

int charWidth(char32_t c) {
    if (c >= 0x20 && c < 0x7F) {
        return 1;
    }
    if (isC0(c)) {
        return 2;  // ^X
    }
    if (isC1(c)) {
        return 4;  // \xNN
    }
    const int w = libraryWidth(c);
    return w < 0 ? 1 : w;  // an unprintable code point is drawn as U+FFFD
}

std::string shownAs(char32_t c) {
    static constexpr char hex[] = "0123456789ABCDEF";
    if (isC0(c)) {
        // Adding 0x40 gives the caret letter: 0x01 becomes ^A. DEL would leave ASCII that way
        // (0xBF), so it gets '?'.
        return {'^', static_cast<char>(c == 0x7F ? '?' : c + 0x40)};
    }
    if (isC1(c)) {
        return {'\\', 'x', hex[c >> 4], hex[c & 0xF]};
    }
    if (c >= 0x20 && c < 0x7F) {
        return {};
    }
    return libraryWidth(c) < 0 ? std::string("\xEF\xBF\xBD") : std::string();
}

int textWidth(std::string_view s) {
    int w = 0;
    for (std::size_t pos = 0; pos < s.size();) {
        w += charWidth(decodeAt(s, pos));
    }
    return w;
}

// Bytes of the form 10xxxxxx continue a character, so the step back goes on until a lead byte or
// the start. In 61 C3 A9, offset 3 gives 1.
std::size_t prevChar(std::string_view s, std::size_t pos) {
    if (pos == 0) {
        return 0;
    }
    --pos;
    while (pos > 0 && (static_cast<unsigned char>(s[pos]) & 0xC0) == 0x80) {
        --pos;
    }
    return pos;
}

std::size_t nextChar(std::string_view s, std::size_t pos) {
    if (pos >= s.size()) {
        return s.size();
    }
    decodeAt(s, pos);
    return pos;
}

std::string fitWidth(std::string_view s, int cols) {
    int w = 0;
    std::size_t pos = 0;
    while (pos < s.size()) {
        std::size_t next = pos;
        const int cw = charWidth(decodeAt(s, next));
        // Only a character that fits whole is taken: two wide ones in 3 columns leave one, using
        // 2. A combining mark has width 0, so it stays with its base even when the columns are
        // full.
        if (w + cw > cols) {
            break;
        }
        w += cw;
        pos = next;
    }
    return std::string(s.substr(0, pos));
}

std::string cutToWidth(std::string_view s, int cols) {
    if (textWidth(s) <= cols) {
        return std::string(s);
    }
    // One column is kept for the ellipsis: "abcdef" in 4 columns becomes "abc…".
    return cols <= 0 ? std::string() : fitWidth(s, cols - 1) + "\u2026";
}

// The views point into s, so its bytes must outlive them. An empty s gives one empty line.
std::vector<std::string_view> splitLines(std::string_view s) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t nl = s.find('\n', start);
        if (nl == std::string_view::npos) {
            lines.push_back(s.substr(start));
            return lines;
        }
        lines.push_back(s.substr(start, nl - start));
        start = nl + 1;
    }
}

}  // namespace konsel
