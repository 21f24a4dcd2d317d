// How a password entry's value is shown: one asterisk per character, so the
// length shows but not the content. Characters are counted as a UTF-8 reader
// that replaces what it cannot read counts them: a valid sequence is one, and
// so is each byte of anything else. So a mask never shows a value as empty
// that is not, whatever bytes it holds. Every toolkit and the library's own
// log lines use this one form; the API layer's key mask counts the same way.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "gui/toolkit/abi.hpp"

namespace gui {
GUI_ABI_NAMESPACE_BEGIN

namespace mask_detail {
// Length of the valid shortest-form UTF-8 sequence of a scalar value at
// s[i], or 1 when the byte there starts none.
inline std::size_t characterLength(std::string_view s, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    std::size_t n = 0;
    unsigned char lo = 0x80;  // the second byte's allowed range
    unsigned char hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        lo = c == 0xE0 ? 0xA0 : lo;  // no overlong forms
        hi = c == 0xED ? 0x9F : hi;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        lo = c == 0xF0 ? 0x90 : lo;
        hi = c == 0xF4 ? 0x8F : hi;  // nothing past U+10FFFF
    } else {
        return 1;
    }
    if (i + n > s.size() || byte(i + 1) < lo || byte(i + 1) > hi) {
        return 1;
    }
    for (std::size_t k = 2; k < n; ++k) {
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) {
            return 1;
        }
    }
    return n;
}
}  // namespace mask_detail

// [thread-safe] Pure function.
inline std::string passwordMask(std::string_view clear) {
    std::string out;
    for (std::size_t i = 0; i < clear.size(); i += mask_detail::characterLength(clear, i)) {
        out += '*';
    }
    return out;
}

GUI_ABI_NAMESPACE_END
}  // namespace gui
