/*
 * Parses JSON in one pass into a flat tree whose containers refer to their children by index and
 * count. Read sets up the tree and a per-thread buffer, and Reader walks the text with an explicit
 * stack of open containers. Finished values wait in the buffer until their container closes; then
 * finish moves them as one block into Tree::members, objects sorted by key. Strings stay as
 * offsets into the input unless they hold escapes, so the input must outlive the tree. The first
 * error ends the walk, and its message carries the offset reached.
 */
#include "cloudflare/json_tree.hpp"

#include <algorithm>
#include <cstring>

#include "cloudflare/json_number.hpp"
#include "cloudflare/json_token.hpp"
#include "cloudflare/records.hpp"

namespace cloudflare::jsontree {
namespace {

// JSON allows just these four bytes between tokens; std::isspace would also take vertical tab and
// form feed.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// One walk over one text. For {"a":[1,2]} the values 1 and 2 wait in pending_; the closing bracket
// moves them to members 0 and 1 and yields an array with start 0 and count 2. That array then
// waits under "a", and the closing brace moves it to member 2, so the root has start 2 and count
// 1.
class Reader {
    struct Frame {
        bool object;
        // Size of pending_ when the container opened: everything from here on belongs to it when
        // it closes.
        std::size_t pendingStart;
        std::uint32_t keyStart, keyLength;  // the key this container sits under
    };

public:
    Reader(std::string_view text, Tree& tree, Numbers numbers, std::vector<Member>& pending)
        : s_(text), tree_(tree), pending_(pending), numbers_(numbers) {
        // The buffer is reused between reads and may still hold members of a read that failed
        // halfway.
        pending_.clear();
    }

    // Empty on success, else the reason.
    std::string read() {
        std::vector<Frame> stack;
        std::uint32_t keyStart = 0, keyLength = 0;
        skipSpace();
        while (true) {
            // A value starts here.
            if (pos_ >= s_.size()) return fail("unexpected end of JSON input");
            char c = s_[pos_];
            Value v;
            if (c == '{' || c == '[') {
                // Counts the containers still open, so with MaxDepth of them open even an empty
                // one more is refused.
                if (stack.size() >= MaxDepth) return fail("exceeded max depth");
                ++pos_;
                bool object = c == '{';
                // The current key goes into the frame because the keys read inside the container
                // overwrite keyStart and keyLength.
                stack.push_back(Frame{object, pending_.size(), keyStart, keyLength});
                skipSpace();
                char close = object ? '}' : ']';
                // An empty container can only be closed here. After a comma the walk expects a key
                // or a value, so [1,] is refused.
                if (pos_ < s_.size() && s_[pos_] == close) {
                    ++pos_;
                    v = finish(stack.back());
                    keyStart = stack.back().keyStart;
                    keyLength = stack.back().keyLength;
                    stack.pop_back();
                } else {
                    if (object && !readKey(keyStart, keyLength)) return error_;
                    continue;
                }
            } else if (!readScalar(v)) {
                return error_;
            }
            // A value is complete: attach it, then close what ends here.
            while (true) {
                if (stack.empty()) {
                    // Set before the check for trailing text, so root may be filled although an
                    // error is returned.
                    tree_.root = v;
                    skipSpace();
                    if (pos_ != s_.size()) return fail("invalid character after top-level value");
                    return {};
                }
                // In an array the key fields carry whatever key was read last; they mean nothing
                // there.
                pending_.push_back(Member{keyStart, keyLength, v});
                skipSpace();
                if (pos_ >= s_.size()) return fail("unexpected end of JSON input");
                Frame& top = stack.back();
                char next = s_[pos_++];
                if (next == ',') {
                    skipSpace();
                    if (top.object && !readKey(keyStart, keyLength)) return error_;
                    // Leaves the inner loop only, with pos_ at the next value.
                    break;
                }
                if (next != (top.object ? '}' : ']')) {
                    // Steps back so that the offset in the message is that of the offending byte.
                    --pos_;
                    return fail(top.object ? "expected ',' or '}'" : "expected ',' or ']'");
                }
                // The closed container becomes the value in hand, and the loop attaches it to its
                // parent under the key saved in the frame. The key must be copied out before
                // pop_back, since top refers into the stack.
                v = finish(top);
                keyStart = top.keyStart;
                keyLength = top.keyLength;
                stack.pop_back();
            }
        }
    }

private:
    // Reports pos_ as it stands, so pos_ must be at the offending place when this is called. The
    // bool methods ignore the returned string; read() returns error_ for them.
    std::string fail(std::string_view why) {
        error_ = "json: ";
        error_ += why;
        error_ += " at offset " + std::to_string(pos_);
        return error_;
    }

    void skipSpace() {
        while (pos_ < s_.size() && isSpace(s_[pos_])) ++pos_;
    }

    struct Shape {
        // An object's keys, as read; copies, since Tree::strings may move.
        std::vector<std::string> keys;
        // Indices into keys: order[0] is the position, as read, of the member that comes first in
        // the tree.
        std::vector<std::uint32_t> order;  // their sorted order, duplicates dropped
    };

    void sortShape(Shape& shape, std::vector<Member>::iterator first, std::size_t n) {
        shape.keys.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            const Member& m = first[static_cast<std::ptrdiff_t>(i)];
            shape.keys[i].assign(tree_.text(m.keyStart, m.keyLength));
        }
        const auto& keys = shape.keys;
        // Keys are short: a byte loop beats a call to memcmp.
        auto less = [&](std::uint32_t a, std::uint32_t b) {
            std::string_view x = keys[a], y = keys[b];
            std::size_t m = std::min(x.size(), y.size());
            for (std::size_t i = 0; i < m; ++i) {
                // Compared as unsigned, so bytes from 0x80 up sort after ASCII even where char is
                // signed.
                if (x[i] != y[i]) return static_cast<unsigned char>(x[i]) < static_cast<unsigned char>(y[i]);
            }
            return x.size() < y.size();
        };
        shape.order.resize(n);
        for (std::size_t i = 0; i < n; ++i) shape.order[i] = static_cast<std::uint32_t>(i);
        // Must be stable, as the order of equal keys decides which is kept. The keys b, a, b sort
        // to the indices 1, 0, 2, and the loop below drops 0, leaving 1, 2: a, then the second b.
        std::stable_sort(shape.order.begin(), shape.order.end(), less);
        // Of equal keys the one read last sits last: keep only it.
        std::size_t kept = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (i + 1 < n && sameKey(keys[shape.order[i]], keys[shape.order[i + 1]])) continue;
            // kept never passes i, so compacting in place overwrites no entry still to be read.
            shape.order[kept++] = shape.order[i];
        }
        shape.order.resize(kept);
    }

    static bool sameKey(std::string_view x, std::string_view y) {
        if (x.size() != y.size()) return false;
        for (std::size_t i = 0; i < x.size(); ++i) {
            if (x[i] != y[i]) return false;
        }
        return true;
    }

    // Moves the members of a closed container from pending_ to the tree:
    // objects sorted by key with the last of equal keys kept.
    Value finish(const Frame& frame) {
        Value v;
        v.kind = frame.object ? Kind::Object : Kind::Array;
        auto first = pending_.begin() + static_cast<std::ptrdiff_t>(frame.pendingStart);
        auto last = pending_.end();
        auto n = static_cast<std::size_t>(last - first);
        // Nested containers have closed and moved their own members already, so this container's
        // members land together from here on.
        v.start = static_cast<std::uint32_t>(tree_.members.size());
        // Arrays keep their order, and fewer than two members can neither be out of order nor
        // repeat a key.
        if (!frame.object || n < 2) {
            v.count = static_cast<std::uint32_t>(n);
            tree_.members.insert(tree_.members.end(), first, last);
            pending_.resize(frame.pendingStart);
            return v;
        }
        auto key = [&](const Member& m) { return tree_.text(m.keyStart, m.keyLength); };
        // The members of an API answer's list entries come with the same keys
        // in the same order (and so do the objects nested in them): the
        // orders found for the last few shapes are tried first, and sorting
        // happens only for a shape not seen.
        Shape* shape = nullptr;
        for (Shape& s : shapes_) {
            // Keys are compared in the order read, so the same keys in another order make another
            // shape. A match includes any repeated keys, which is why the stored order with its
            // duplicates dropped can be reused as it is.
            if (s.keys.size() != n) continue;
            bool same = true;
            for (std::size_t i = 0; same && i < n; ++i)
                same = sameKey(s.keys[i], key(first[static_cast<std::ptrdiff_t>(i)]));
            if (same) {
                shape = &s;
                break;
            }
        }
        if (shape == nullptr) {
            if (shapes_.size() < 8) shapes_.emplace_back();
            // While the list grows this picks the slot just added; once it holds eight, the ninth
            // shape replaces slot 0, the oldest. The pointer is taken after emplace_back, which
            // may move the shapes.
            shape = &shapes_[nextShape_++ % shapes_.size()];
            sortShape(*shape, first, n);
        }
        const std::vector<std::uint32_t>& order = shape->order;
        for (std::uint32_t i : order) tree_.members.push_back(first[i]);
        v.count = static_cast<std::uint32_t>(order.size());
        // Only now can the waiting members go, since the loop above copies from them. If a dropped
        // duplicate held a container, its children stay in tree_.members with nothing pointing at
        // them, so walk the tree from the root and not by scanning members.
        pending_.resize(frame.pendingStart);
        return v;
    }

    // Expects pos_ at the key's opening quote and leaves it at the first byte of the value, past
    // the colon and spaces. start and length are the walk's current key and are overwritten.
    bool readKey(std::uint32_t& start, std::uint32_t& length) {
        if (pos_ >= s_.size()) {
            fail("unexpected end of JSON input");
            return false;
        }
        if (s_[pos_] != '"') {
            fail("expected a string key");
            return false;
        }
        if (!readString(start, length)) return false;
        skipSpace();
        if (pos_ >= s_.size() || s_[pos_] != ':') {
            fail("expected ':' after an object key");
            return false;
        }
        ++pos_;
        skipSpace();
        return true;
    }

    // The caller has checked that pos_ is inside the text. On failure the reason is in error_ and
    // v may be partly filled.
    bool readScalar(Value& v) {
        char c = s_[pos_];
        if (c == '"') {
            v.kind = Kind::String;
            return readString(v.start, v.count);
        }
        if (c == '-' || isDigit(c)) {
            v.kind = Kind::Number;
            v.start = static_cast<std::uint32_t>(pos_);
            if (!readNumber(v.number)) return false;
            v.count = static_cast<std::uint32_t>(pos_ - v.start);
            return true;
        }
        auto literal = [&](std::string_view word, Kind kind) {
            // substr stops at the end of the text, so a cut-off "tru" compares unequal without
            // reading beyond it. For "truex" the word matches and the walk then refuses the x.
            if (s_.substr(pos_, word.size()) != word) {
                fail("invalid literal");
                return false;
            }
            pos_ += word.size();
            v.kind = kind;
            return true;
        };
        if (c == 't') return literal("true", Kind::True);
        if (c == 'f') return literal("false", Kind::False);
        if (c == 'n') return literal("null", Kind::Null);
        // A control byte is shown as ? to keep it out of the message.
        fail(std::string("invalid character '") + (static_cast<unsigned char>(c) >= 0x20 ? std::string(1, c) : "?") +
             "' looking for beginning of value");
        return false;
    }

    // Takes the longest prefix that fits the number grammar and leaves what follows to the walk:
    // in 01 it stops after the 0, and the 1 is then refused as a missing separator or trailing
    // text.
    bool readNumber(double& out) {
        std::size_t start = pos_;
        auto digits = [&] {
            std::size_t from = pos_;
            while (pos_ < s_.size() && isDigit(s_[pos_])) ++pos_;
            return pos_ - from;
        };
        if (s_[pos_] == '-') ++pos_;
        if (pos_ < s_.size() && s_[pos_] == '0') {
            ++pos_;
        } else if (digits() == 0) {
            fail("invalid number");
            return false;
        }
        if (pos_ < s_.size() && s_[pos_] == '.') {
            ++pos_;
            if (digits() == 0) {
                fail("invalid number");
                return false;
            }
        }
        if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
            ++pos_;
            if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
            if (digits() == 0) {
                fail("invalid number");
                return false;
            }
        }
        // out keeps the default 0 here, so only the raw token tells the number; 1e400 passes in
        // this mode and fails in the other.
        if (numbers_ == Numbers::RawOnly) return true;
        auto value = jsonnumber::Parse(s_.substr(start, pos_ - start));
        if (!value) {
            fail("number out of range of a 64-bit float");
            return false;
        }
        out = *value;
        return true;
    }

    // Offset of the first '"', '\\' or control byte at or after i (or the end).
    std::size_t scanPlain(std::size_t i) const {
        const char* p = s_.data();
        const std::size_t n = s_.size();
        // Eight bytes at a time: a byte equal to '"' or '\\', or below 0x20.
        constexpr std::uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
        // Only whole words inside the text are loaded, and memcpy allows any alignment.
        while (i + 8 <= n) {
            std::uint64_t w;
            std::memcpy(&w, p + i, 8);
            // XOR with the repeated character turns each byte equal to it into zero.
            std::uint64_t q = w ^ (ones * '"'), b = w ^ (ones * '\\');
            // Subtracting 1 from a zero byte, or 0x20 from a byte below 0x20, sets its top bit;
            // the masks with ~q, ~b and ~w discard bytes whose top bit was set before. For a
            // quote, 0x00 - 1 gives 0xFF, a hit; for a space, 0x20 - 0x20 gives 0. A borrow can
            // mark a byte above a real hit, so the word tells that there is a hit but not where.
            std::uint64_t hit = ((q - ones) & ~q) | ((b - ones) & ~b) | ((w - ones * 0x20) & ~w);
            if ((hit & highs) != 0) break;
            i += 8;
        }
        // Finds the exact byte in a word that had a hit, and also covers the last bytes too few to
        // fill a word.
        while (i < n) {
            auto c = static_cast<unsigned char>(p[i]);
            if (c == '"' || c == '\\' || c < 0x20) break;
            ++i;
        }
        return i;
    }

    // At the opening quote. A string without escapes stays in the input;
    // one with escapes is unescaped into tree_.strings.
    bool readString(std::uint32_t& start, std::uint32_t& length) {
        ++pos_;
        std::size_t first = pos_;
        std::size_t run = scanPlain(pos_);
        if (run < s_.size() && s_[run] == '"') {
            // The offset is below InInput because Read refuses longer texts, so the bit is free to
            // mark the source.
            start = static_cast<std::uint32_t>(first) | InInput;
            length = static_cast<std::uint32_t>(run - first);
            pos_ = run + 1;
            return true;
        }
        // pos_ is still at the first byte of the contents, so the plain part before the first
        // escape is scanned again and copied. Unclosed strings and control bytes also come here to
        // be reported.
        std::string& out = tree_.strings;
        std::size_t begin = out.size();
        while (true) {
            run = scanPlain(pos_);
            out.append(s_.data() + pos_, run - pos_);
            pos_ = run;
            if (pos_ >= s_.size()) {
                fail("unexpected end of JSON input in a string");
                return false;
            }
            char c = s_[pos_];
            if (c == '"') {
                ++pos_;
                break;
            }
            if (c != '\\') {
                fail("invalid control character in a string");
                return false;
            }
            // AppendEscape needs the byte after the backslash to exist.
            if (pos_ + 1 >= s_.size()) {
                fail("unexpected end of JSON input in a string");
                return false;
            }
            // Moves pos_ past a good escape, and the continue resumes the while loop. On a refusal
            // pos_ is at the backslash or at the first hex digit, which the message then reports.
            switch (jsontoken::AppendEscape(out, s_, pos_)) {
                case jsontoken::EscapeRead::Ok: continue;
                case jsontoken::EscapeRead::BadEscape: fail("invalid escape in a string"); return false;
                case jsontoken::EscapeRead::BadUnicode: fail("invalid \\u escape in a string"); return false;
            }
        }
        // An offset with the InInput bit set would be looked up in the input instead of in
        // strings.
        if (out.size() >= InInput) {
            fail("text too large");
            return false;
        }
        start = static_cast<std::uint32_t>(begin);
        length = static_cast<std::uint32_t>(out.size() - begin);
        return true;
    }

    std::string_view s_;
    Tree& tree_;
    // Members of all open containers, the outermost container's first; each frame's pendingStart
    // marks where its own begin.
    std::vector<Member>& pending_;
    std::vector<Shape> shapes_;  // the last few object shapes sorted
    // Count of shapes sorted so far; its remainder picks the slot to fill.
    std::size_t nextShape_ = 0;
    Numbers numbers_;
    std::size_t pos_ = 0;
    std::string error_;
};

}  // namespace

std::string Read(std::string_view text, Tree& tree, Numbers numbers) {
    // Keeps every offset into the text below the InInput bit.
    if (text.size() >= InInput) return "json: text too large";
    tree.input = text;
    // Only an estimate of one member per 24 bytes, to save regrowth; the vector still grows when
    // there are more.
    tree.members.reserve(text.size() / 24);
    // The members waiting for their container to close: kept per thread, so
    // a run of large answers does not fault in fresh pages each time, but
    // given back when an answer made it very large.
    thread_local std::vector<Member> pending;
    Reader reader(text, tree, numbers, pending);
    std::string error = reader.read();
    // The limit counts members, not bytes: just over a million of them. Swapping with an empty
    // vector frees the memory, which clear() would keep.
    if (pending.capacity() > (std::size_t{1} << 20)) std::vector<Member>().swap(pending);
    return error;
}

}  // namespace cloudflare::jsontree
