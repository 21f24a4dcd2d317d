// Re-indenting JSON for display: the API's answers and the request body.
#pragma once

#include <string>
#include <string_view>

namespace cloudflare {

// Outcome of formatJSON: Text when Error is empty.
struct Formatted {
    std::string Text;   // empty on failure
    std::string Error;  // empty on success, else a one-line reason

    bool ok() const { return Error.empty(); }
};

// Decodes text as one JSON value and writes it again: four spaces per level,
// one member or element per line, "key": value, members of every object in
// ascending byte order of their keys (of duplicate keys the last one wins),
// "{}" and "[]" for empty containers, no final line break. Numbers are 64-bit
// floats in their shortest round-trip form, plain decimal when 1e-6 <= |x| <
// 1e21 (and for zero, "-0" kept), else exponent form such as 1e+21 or 1e-7.
// Strings are written with '"', '\\' and control characters escaped, and '<',
// '>', '&', U+2028, U+2029 as \u escapes; invalid UTF-8 bytes and unpaired
// surrogate escapes become U+FFFD. Fails (empty Text) on anything that is not
// exactly one JSON value, on a number out of range, and on nesting deeper than
// MaxDepth (records.hpp). Never throws, never recurses on the input's nesting.
Formatted formatJSON(std::string_view text);

// The most of an answer the result box shows.
inline constexpr std::size_t DisplayLimit = 1U << 20U;

// formatJSON's text for display, at most maxBytes of it: a longer one is cut
// after its last whole line within the limit and ends with the line
// "(N more bytes of the answer left out)". Empty when text is not JSON. The
// left-out part is only counted, never held, so the memory stays near
// maxBytes whatever the nesting.
std::string FormatForDisplay(std::string_view text, std::size_t maxBytes = DisplayLimit);

// Appends s as a JSON string literal (quotes included) the way formatJSON
// writes strings. s must be valid UTF-8 (invalid bytes are written as U+FFFD).
void AppendJSONString(std::string& out, std::string_view s);

}  // namespace cloudflare
