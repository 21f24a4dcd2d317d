// The rules for one scalar token of a JSON text, as the records decoder reads
// it: the number grammar, integers from their raw token, and strings with
// their escapes (an unpaired surrogate escape reads as U+FFFD).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cloudflare::jsontoken {

// Whether token is one JSON number: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
// Its size does not matter (1e400 and 100-digit integers are numbers).
bool IsNumber(std::string_view token);

// A number token without fraction or exponent that fits 64 bits ("-0" is 0).
// token must be a number (IsNumber).
std::optional<std::int64_t> Integer(std::string_view token);

// Appends the text of a string's contents (between its quotes, escapes as
// written) to out. False when an escape is invalid or a quote or control byte
// stands unescaped; out then holds a part of the text.
bool AppendUnescaped(std::string& out, std::string_view contents);

enum class EscapeRead { Ok, BadEscape, BadUnicode };

// The escape whose backslash is at s[at] (s[at + 1] must exist): appends what
// it stands for and moves at past it; a high surrogate takes the low one
// right after it along, and an unpaired one reads as U+FFFD. On BadEscape at
// stays on the backslash; on BadUnicode it is on the first hex digit.
EscapeRead AppendEscape(std::string& out, std::string_view s, std::size_t& at);

}  // namespace cloudflare::jsontoken
