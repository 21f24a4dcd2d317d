// UTF-8 helpers shared by the decoders, the body builder and the mask.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace cloudflare::utf8 {

// Length of the valid UTF-8 sequence starting at s[i] (1 to 4), or 0 when the
// byte there does not start a complete, valid, shortest-form sequence of a
// scalar value (surrogates excluded).
std::size_t ValidSequence(std::string_view s, std::size_t i);

// ValidSequence, but 1 for an invalid byte: how far one character reaches.
inline std::size_t SequenceLength(std::string_view s, std::size_t i) {
    std::size_t n = ValidSequence(s, i);
    return n == 0 ? 1 : n;
}

// True when s is valid UTF-8 (fast path).
bool IsValid(std::string_view s);

// s with every byte that does not belong to a valid sequence replaced by
// U+FFFD, one replacement per byte.
std::string ReplaceInvalid(std::string_view s);

}  // namespace cloudflare::utf8
