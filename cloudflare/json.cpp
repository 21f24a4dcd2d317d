#include "cloudflare/json.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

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

void AppendJSONString(std::string& out, std::string_view s) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t run = i;
        while (run < s.size()) {
            auto c = static_cast<unsigned char>(s[run]);
            if (c < 0x20 || c == '"' || c == '\\' || c == '<' || c == '>' || c == '&' || c >= 0x80) break;
            ++run;
        }
        out.append(s.data() + i, run - i);
        i = run;
        if (i >= s.size()) break;
        auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            std::size_t n = utf8::ValidSequence(s, i);
            if (n == 0) {
                out += "\\ufffd";
                ++i;
            } else if (n == 3 && c == 0xE2 && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
                       (static_cast<unsigned char>(s[i + 2]) == 0xA8 ||
                        static_cast<unsigned char>(s[i + 2]) == 0xA9)) {
                out += static_cast<unsigned char>(s[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
                i += 3;
            } else {
                out.append(s.data() + i, n);
                i += n;
            }
            continue;
        }
        ++i;
        switch (c) {
            case '"': out += "\\\""; continue;
            case '\\': out += "\\\\"; continue;
            case '\n': out += "\\n"; continue;
            case '\r': out += "\\r"; continue;
            case '\t': out += "\\t"; continue;
            case '\b': out += "\\b"; continue;
            case '\f': out += "\\f"; continue;
            default: break;
        }
        out += "\\u00";
        out += hex[c >> 4];
        out += hex[c & 0xF];
    }
    out += '"';
}

namespace {

void write(const Tree& tree, std::string& out) {
    struct Frame {
        const Value* container;
        std::uint32_t next;
    };
    std::vector<Frame> stack;
    std::string indent;  // grows by four spaces per level
    auto scalar = [&](const Value& v) {
        switch (v.kind) {
            case Kind::Null: out += "null"; break;
            case Kind::False: out += "false"; break;
            case Kind::True: out += "true"; break;
            case Kind::Number: jsonnumber::Append(out, v.number); break;
            case Kind::String: AppendJSONString(out, tree.text(v.start, v.count)); break;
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
            out += object ? "{}" : "[]";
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
            out += indent;
            out += container.kind == Kind::Object ? '}' : ']';
            stack.pop_back();
            continue;
        }
        if (top.next > 0) out += ',';
        out += '\n';
        out += indent;
        const Member& m = tree.members[container.start + top.next];
        ++top.next;
        if (container.kind == Kind::Object) {
            AppendJSONString(out, tree.text(m.keyStart, m.keyLength));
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
    result.Text.reserve(text.size() * 2);
    write(tree, result.Text);
    return result;
}

}  // namespace cloudflare
