// Our own reader of one JSON text into a flat tree, for formatJSON; the
// records decoder takes from it only the wording of a syntax refusal.
//
// It reads the text as the system's decoder reads it (numbers from their raw
// token, -0 and integers beyond 64 bits included, unpaired surrogate escapes
// as U+FFFD, the last of duplicate keys kept) and keeps its own stack, so no
// input can exhaust the call stack. The text must be valid UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cloudflare::jsontree {

enum class Kind : std::uint8_t { Null, False, True, Number, String, Object, Array };

struct Value {
    Kind kind = Kind::Null;
    // String: offset (see InInput) and length; Number: offset and length of
    // the raw token in the text read; Object/Array: first member and count.
    std::uint32_t start = 0;
    std::uint32_t count = 0;
    double number = 0;
};

struct Member {
    std::uint32_t keyStart = 0;  // as Value's string offset; unused in arrays
    std::uint32_t keyLength = 0;
    Value value;
};

// A text offset with this bit set points into the text read (a string without
// escapes is not copied); without it, into Tree::strings.
inline constexpr std::uint32_t InInput = 0x80000000U;

struct Tree {
    std::string_view input;       // the text read; must outlive the tree
    std::string strings;          // unescaped keys and strings that held escapes
    std::vector<Member> members;  // children of every container; an object's sorted by key
    Value root;

    std::string_view text(std::uint32_t start, std::uint32_t length) const {
        if ((start & InInput) != 0) return input.substr(start & ~InInput, length);
        return std::string_view(strings).substr(start, length);
    }
};

// Whether numbers are converted to doubles (and one beyond a double's range
// fails), or only checked against the grammar and kept as raw tokens, as a
// decoder into fixed fields treats the members it ignores.
enum class Numbers { AsDoubles, RawOnly };

// Reads text into tree. Empty on success, else the reason. Objects come out
// with their members in ascending byte order of their keys and of equal keys
// only the last one read.
std::string Read(std::string_view text, Tree& tree, Numbers numbers = Numbers::AsDoubles);

}  // namespace cloudflare::jsontree
