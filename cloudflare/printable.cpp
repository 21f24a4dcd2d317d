/*
 * Escapes text in one forward pass: runs of printable ASCII are copied whole, then the byte that
 * ended the run is escaped or kept with its UTF-8 sequence. Printable fills a fresh string through
 * AppendPrintable.
 */
#include "cloudflare/printable.hpp"

#include "cloudflare/utf8.hpp"

namespace cloudflare {

void AppendPrintable(std::string& out, std::string_view s) {
    static constexpr char hex[] = "0123456789abcdef";
    std::size_t i = 0;
    while (i < s.size()) {
        // The common case: a run of printable ASCII.
        std::size_t run = i;
        while (run < s.size()) {
            // Unsigned, because a plain char may be negative and would then count as below 0x20.
            auto u = static_cast<unsigned char>(s[run]);
            if (u < 0x20 || u >= 0x7F) break;
            ++run;
        }
        out.append(s.data() + i, run - i);
        i = run;
        if (i >= s.size()) break;
        const auto u = static_cast<unsigned char>(s[i]);
        if (u < 0x80) {
            switch (u) {
                case '\n': out += "\\n"; break;
                case '\r': out += "\\r"; break;
                case '\t': out += "\\t"; break;
                default:
                    out += "\\x";
                    // High nibble first: ESC, 0x1B, comes out as \x1b.
                    out += hex[u >> 4];
                    out += hex[u & 0xF];
            }
            ++i;
            continue;
        }
        const std::size_t n = utf8::ValidSequence(s, i);
        if (n == 0) {
            out += "\\x";
            out += hex[u >> 4];
            out += hex[u & 0xF];
            // Steps one byte only, so a valid character right after a stray byte is still kept.
            ++i;
            continue;
        }
        // U+0080..U+009F are C2 80..C2 9F.
        if (n == 2 && u == 0xC2 && static_cast<unsigned char>(s[i + 1]) < 0xA0) {
            const auto c = static_cast<unsigned char>(s[i + 1]);
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 0xF];
        } else {
            out.append(s.data() + i, n);
        }
        i += n;
    }
}

std::string Printable(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    AppendPrintable(out, s);
    return out;
}

}  // namespace cloudflare
