/*
 * Checks and decodes single JSON scalars without allocating anything but the growth of the output
 * string. Number tokens are matched against the grammar first and only then read as integers, as
 * the integer reader relies on that check. String contents are copied in plain stretches, with
 * each backslash handed to AppendEscape, which also serves callers that scan a string themselves.
 * Escapes given as hex digits end up as UTF-8 in the output.
 */
#include "cloudflare/json_token.hpp"

#include <charconv>
#include <cstring>

namespace cloudflare::jsontoken {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The value of the four hex digits at at, or -1 when fewer than four characters are left or one is
// no hex digit; 0 is a valid result, so callers test the sign.
int Hex4(std::string_view s, std::size_t at) {
    if (at + 4 > s.size()) return -1;
    int v = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
        const int h = hexValue(s[i]);
        if (h < 0) return -1;
        v = v * 16 + h;
    }
    return v;
}

// Picks the length from the code point's size: U+20AC takes the three-byte form and becomes E2 82
// AC. Surrogates are not filtered here; AppendEscape has replaced or joined them before.
void AppendUTF8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

bool IsNumber(std::string_view t) {
    std::size_t i = 0;
    const std::size_t n = t.size();
    auto digits = [&] {
        const std::size_t from = i;
        while (i < n && isDigit(t[i])) ++i;
        return i - from;
    };
    if (i < n && t[i] == '-') ++i;
    // A leading zero stands alone: in 012 only the 0 is taken, and the digits left over fail the
    // final i == n.
    if (i < n && t[i] == '0') {
        ++i;
    } else if (digits() == 0) {
        return false;
    }
    if (i < n && t[i] == '.') {
        ++i;
        if (digits() == 0) return false;
    }
    if (i < n && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
        if (digits() == 0) return false;
    }
    return i == n;
}

std::optional<std::int64_t> Integer(std::string_view t) {
    // Up to 18 digits cannot overflow: the usual ttl and priority are read here.
    const bool negative = !t.empty() && t.front() == '-';
    const std::string_view digits = t.substr(negative ? 1 : 0);
    if (!digits.empty() && digits.size() <= 18) {
        std::int64_t v = 0;
        bool all = true;
        for (char c : digits) {
            all = all && isDigit(c);
            v = v * 10 + (c - '0');
        }
        if (all) return negative ? -v : v;
    }
    // 1.0 and 1e2 are whole in value but still give none, as the token's form decides.
    if (t.find_first_of(".eE") != std::string_view::npos) return std::nullopt;
    std::int64_t v = 0;
    // Longer tokens need the overflow check: 9223372036854775808 gives none, while the same digits
    // with a minus sign just fit.
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc{} || end != t.data() + t.size()) return std::nullopt;
    return v;
}

EscapeRead AppendEscape(std::string& out, std::string_view s, std::size_t& at) {
    std::size_t i = at + 2;
    switch (s[at + 1]) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
            int cp = Hex4(s, i);
            if (cp < 0) {
                at = i;
                return EscapeRead::BadUnicode;
            }
            i += 4;
            if (cp >= 0xD800 && cp < 0xDC00) {
                // A high surrogate counts only with a low one right after it.
                const int low = (i + 1 < s.size() && s[i] == '\\' && s[i + 1] == 'u') ? Hex4(s, i + 2) : -1;
                if (low >= 0xDC00 && low < 0xE000) {
                    i += 6;
                    AppendUTF8(out, 0x10000 + ((static_cast<std::uint32_t>(cp) - 0xD800) << 10) +
                                        (static_cast<std::uint32_t>(low) - 0xDC00));
                    break;
                }
                cp = 0xFFFD;
            } else if (cp >= 0xDC00 && cp < 0xE000) {
                cp = 0xFFFD;
            }
            AppendUTF8(out, static_cast<std::uint32_t>(cp));
            break;
        }
        default: return EscapeRead::BadEscape;
    }
    at = i;
    return EscapeRead::Ok;
}

bool AppendUnescaped(std::string& out, std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const void* hit = std::memchr(s.data() + i, '\\', s.size() - i);
        // The end of the stretch without a backslash; it is checked before it is appended, so a
        // refused stretch adds nothing to out.
        const std::size_t run =
            hit == nullptr ? s.size() : static_cast<std::size_t>(static_cast<const char*>(hit) - s.data());
        for (std::size_t k = i; k < run; ++k) {
            const auto c = static_cast<unsigned char>(s[k]);
            if (c == '"' || c < 0x20) return false;
        }
        out.append(s.data() + i, run - i);
        if (run == s.size()) return true;
        // AppendEscape reads the byte after the backslash, so a backslash at the very end must be
        // refused first.
        if (run + 1 >= s.size()) return false;
        i = run;
        if (AppendEscape(out, s, i) != EscapeRead::Ok) return false;
    }
    return true;
}

}  // namespace cloudflare::jsontoken
