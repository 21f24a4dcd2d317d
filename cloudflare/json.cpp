#include "cloudflare/json.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "cloudflare/json_escape.hpp"
#include "cloudflare/json_number.hpp"
#include "cloudflare/json_tree.hpp"
#include "cloudflare/utf8.hpp"

// The reader is our own rather than a DOM library's: the text must be read as
// the system's decoder reads it (see json_tree.hpp), and both the reader and
// the writer keep their own stacks, so no input can exhaust the call stack.

namespace cloudflare {

using jsontree::Kind;
using jsontree::Member;
using jsontree::Tree;
using jsontree::Value;

namespace {

// Bytes a string cannot hold as they are: controls, '"', '\\', the three
// HTML characters, every byte from 0x80 (checked for invalid UTF-8 and for
// U+2028, U+2029).
constexpr auto special = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c < 0x20; ++c) t[static_cast<std::size_t>(c)] = true;
    for (unsigned char c : {'"', '\\', '<', '>', '&'}) t[c] = true;
    for (int c = 0x80; c < 0x100; ++c) t[static_cast<std::size_t>(c)] = true;
    return t;
}();

// For text known to be valid UTF-8 only 0xE2 can start U+2028 or U+2029.
constexpr auto specialInValid = [] {
    std::array<bool, 256> t = special;
    for (int c = 0x80; c < 0x100; ++c) t[static_cast<std::size_t>(c)] = false;
    t[0xE2] = true;
    return t;
}();

template <bool Valid>
void appendString(std::string& out, std::string_view s) {
    const auto& table = Valid ? specialInValid : special;
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    out += '"';
    std::size_t i = 0;
    while (i < n) {
        std::size_t run = i;
        while (run < n && !table[p[run]]) ++run;
        out.append(s.data() + i, run - i);
        i = run;
        if (i >= n) break;
        unsigned char c = p[i];
        if (c >= 0x80) {
            std::size_t len = Valid ? (i + 2 < n ? 3 : n - i) : utf8::ValidSequence(s, i);
            if (len == 0) {
                out += "\\ufffd";
                ++i;
            } else if (c == 0xE2 && i + 2 < n && p[i + 1] == 0x80 && (p[i + 2] == 0xA8 || p[i + 2] == 0xA9)) {
                out += p[i + 2] == 0xA8 ? "\\u2028" : "\\u2029";
                i += 3;
            } else {
                out.append(s.data() + i, len);
                i += len;
            }
            continue;
        }
        ++i;
        appendJsonEscape(out, c);
    }
    out += '"';
}

}  // namespace

void AppendJSONString(std::string& out, std::string_view s) { appendString<false>(out, s); }

namespace {

void putString(std::string& out, std::string_view s) { appendString<true>(out, s); }
void putNumber(std::string& out, double v) { jsonnumber::Append(out, v); }

// The re-indented text up to a limit, and how long all of it would be: past
// the limit only the length is counted, so a deep answer whose indentation
// grows with the square of its depth never takes that memory.
struct Capped {
    std::string text;
    std::size_t limit = 0;
    std::uint64_t total = 0;
    std::string scratch;

    Capped& operator+=(char c) {
        ++total;
        if (text.size() < limit) text += c;
        return *this;
    }
    Capped& operator+=(std::string_view s) {
        total += s.size();
        if (text.size() < limit) text.append(s.substr(0, std::min(s.size(), limit - text.size())));
        return *this;
    }
};

void putString(Capped& out, std::string_view s) {
    out.scratch.clear();
    appendString<true>(out.scratch, s);
    out += std::string_view(out.scratch);
}
void putNumber(Capped& out, double v) {
    out.scratch.clear();
    jsonnumber::Append(out.scratch, v);
    out += std::string_view(out.scratch);
}

template <class Out>
void write(const Tree& tree, Out& out) {
    struct Frame {
        const Value* container;
        std::uint32_t next;
    };
    std::vector<Frame> stack;
    std::string indent;  // grows by four spaces per level
    auto scalar = [&](const Value& v) {
        switch (v.kind) {
            case Kind::Null: out += std::string_view("null"); break;
            case Kind::False: out += std::string_view("false"); break;
            case Kind::True: out += std::string_view("true"); break;
            case Kind::Number: putNumber(out, v.number); break;
            case Kind::String: putString(out, tree.text(v.start, v.count)); break;
            default: break;
        }
    };
    // Writes v; a non-empty container is opened and pushed.
    auto value = [&](const Value& v) {
        if (v.kind != Kind::Object && v.kind != Kind::Array) {
            scalar(v);
            return;
        }
        bool object = v.kind == Kind::Object;
        if (v.count == 0) {
            out += std::string_view(object ? "{}" : "[]");
            return;
        }
        out += object ? '{' : '[';
        stack.push_back(Frame{&v, 0});
        indent.append(4, ' ');
    };
    value(tree.root);
    while (!stack.empty()) {
        Frame& top = stack.back();
        const Value& container = *top.container;
        if (top.next == container.count) {
            indent.resize(indent.size() - 4);
            out += '\n';
            out += std::string_view(indent);
            out += container.kind == Kind::Object ? '}' : ']';
            stack.pop_back();
            continue;
        }
        if (top.next > 0) out += ',';
        out += '\n';
        out += std::string_view(indent);
        const Member& m = tree.members[container.start + top.next];
        ++top.next;
        if (container.kind == Kind::Object) {
            putString(out, tree.text(m.keyStart, m.keyLength));
            out += ": ";
        }
        value(m.value);  // may push: top is not used after this
    }
}

}  // namespace

Formatted formatJSON(std::string_view text) {
    Formatted result;
    std::string repaired;
    if (!utf8::IsValid(text)) {
        repaired = utf8::ReplaceInvalid(text);
        text = repaired;
    }
    Tree tree;
    if (std::string error = jsontree::Read(text, tree); !error.empty()) {
        result.Error = std::move(error);
        return result;
    }
    // Indentation roughly doubles a compact answer.
    result.Text.reserve(text.size() * 2 + 64);
    write(tree, result.Text);
    return result;
}

std::string FormatForDisplay(std::string_view text, std::size_t maxBytes) {
    std::string repaired;
    if (!utf8::IsValid(text)) {
        repaired = utf8::ReplaceInvalid(text);
        text = repaired;
    }
    Tree tree;
    if (!jsontree::Read(text, tree).empty()) return {};
    Capped out;
    out.limit = maxBytes;
    out.text.reserve(std::min<std::size_t>(maxBytes, text.size() * 2 + 64));
    write(tree, out);
    if (out.total <= maxBytes) return std::move(out.text);
    // Cut after the last whole line; a single line longer than the limit is
    // cut where a UTF-8 sequence starts.
    std::size_t keep = out.text.rfind('\n');
    if (keep == std::string::npos || keep == 0) {
        keep = out.text.size();
        while (keep > 0 && (static_cast<unsigned char>(out.text[keep]) & 0xC0U) == 0x80U) --keep;
    }
    out.text.resize(keep);
    out.text += "\n(" + std::to_string(out.total - keep) + " more bytes of the answer left out)";
    return std::move(out.text);
}

}  // namespace cloudflare
