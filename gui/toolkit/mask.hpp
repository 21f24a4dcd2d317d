// How a password entry's value is shown: one asterisk per character (UTF-8
// code point), so the length shows but not the content. Every toolkit and the
// library's own log lines use this one form.
#pragma once

#include <string>
#include <string_view>

#include "gui/toolkit/abi.hpp"

namespace gui {
GUI_ABI_NAMESPACE_BEGIN

// [thread-safe] Pure function.
inline std::string passwordMask(std::string_view clear) {
    std::string out;
    for (unsigned char c : clear) {
        if ((c & 0xC0) != 0x80) {  // a lead byte starts a character; continuation bytes do not
            out += '*';
        }
    }
    return out;
}

GUI_ABI_NAMESPACE_END
}  // namespace gui
