// DecodeDNSRecords: one pass over the text's structural index that checks
// the whole text and builds the records straight from it. No tree or tape is
// made: the text, its index and the records are all the memory a decode
// takes. Every scalar is judged from its raw token by the rules in
// json_token.hpp, so nothing but the grammar refuses a number or an escape
// (numbers beyond a double or 64 bits, unpaired surrogate escapes read).
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "cloudflare/huge_pages.hpp"
#include "cloudflare/json_index.hpp"
#include "cloudflare/json_token.hpp"
#include "cloudflare/json_tree.hpp"
#include "cloudflare/records.hpp"
#include "cloudflare/utf8.hpp"

namespace cloudflare {
namespace {

enum class Kind { Null, Bool, Number, String, Object, Array, Invalid };

std::string_view kindName(Kind k) {
    switch (k) {
        case Kind::Null: return "null";
        case Kind::Bool: return "bool";
        case Kind::Number: return "number";
        case Kind::String: return "string";
        case Kind::Object: return "object";
        case Kind::Array: return "array";
        case Kind::Invalid: break;
    }
    return "value";
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

Kind kindOf(char c) {
    switch (c) {
        case '{': return Kind::Object;
        case '[': return Kind::Array;
        case '"': return Kind::String;
        case 'n': return Kind::Null;
        case 't':
        case 'f': return Kind::Bool;
        case '-':
        case '0':
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7':
        case '8':
        case '9': return Kind::Number;
        default: return Kind::Invalid;
    }
}

// Whether s is the literal lit, compared inline (short keys and literals).
template <std::size_t N>
bool is(std::string_view s, const char (&lit)[N]) {
    if (s.size() != N - 1) return false;
    for (std::size_t i = 0; i + 1 < N; ++i) {
        if (s[i] != lit[i]) return false;
    }
    return true;
}

constexpr std::string_view syntaxDepth = "json: The JSON document was too deep (too many nested objects and arrays)";

class Decoder {
public:
    Decoder(std::string_view text, jsonindex::Index& index, std::size_t maxRecords)
        : index_(index),
          text_(text.data()),
          end_(text.data() + text.size()),
          starts_(index.starts()),
          count_(index.count()),
          maxRecords_(maxRecords) {}

    // The verdict: a syntax error when there is one anywhere in the text, else
    // the first type error, else empty.
    std::string verdict() const { return syntax_.empty() ? typeError_ : syntax_; }
    bool tooMany() const { return syntax_.empty() && tooMany_; }
    // A refusal for the text's syntax, other than its depth.
    bool syntaxWorded() const { return !syntax_.empty() && syntax_ != syntaxDepth; }

    void document(DecodedAnswer& out) {
        const Kind kind = kindOf(at());
        if (kind == Kind::Object) {
            answer(out);
        } else if (kind == Kind::Array) {
            if (skip(1)) typeFail("json: cannot decode array into DNSRecords");
        } else if (scalar() && kind != Kind::Null) {
            typeFail("json: cannot decode " + std::string(kindName(kind)) + " into DNSRecords");
        }
        if (syntax_.empty() && i_ != count_) syntaxFail("json: invalid character after top-level value");
    }

private:
    // --- the index ------------------------------------------------------

    // The first byte of the current token; NUL past the last one.
    char at() const { return i_ < count_ ? text_[starts_[i_]] : '\0'; }

    // The current token up to the next one, the whitespace between dropped.
    std::string_view token() const {
        const char* b = text_ + starts_[i_];
        const char* e = text_ + starts_[i_ + 1];
        while (e > b && isSpace(e[-1])) --e;
        return {b, static_cast<std::size_t>(e - b)};
    }

    // --- syntax ---------------------------------------------------------

    bool syntaxFail(std::string_view why) {
        if (syntax_.empty()) syntax_ = why;
        return false;
    }

    bool typeFail(std::string why) {
        if (typeError_.empty()) typeError_ = std::move(why);
        return true;  // the text is still read to its end for its syntax
    }

    bool typeFail(std::string_view key, std::string_view want, Kind got) {
        std::string why = "json: cannot decode ";
        why += kindName(got);
        why += " into field \"";
        why += key;
        why += "\" of type ";
        why += want;
        return typeFail(std::move(why));
    }

    bool building() const { return typeError_.empty(); }

    bool tooDeep(std::size_t depth) { return depth > MaxDepth && !syntaxFail(syntaxDepth); }

    // Whether a string's contents (keys included) hold no backslash. Strings
    // are met in the text's order, so the next backslash is looked for only
    // past the last one found: one scan of the text for all of them. Without
    // a backslash the contents cannot hold a quote either (the first pass
    // ends a string at its first unescaped quote).
    [[gnu::always_inline]] bool plain(std::string_view s) {
        if (nextSlash_ < s.data()) [[unlikely]] {
            const void* hit = std::memchr(s.data(), '\\', static_cast<std::size_t>(end_ - s.data()));
            nextSlash_ = hit != nullptr ? static_cast<const char*>(hit) : end_;
        }
        return nextSlash_ >= s.data() + s.size();
    }

    // The contents of the current token, a string, into out (unescaped into
    // scratch when it holds escapes).
    [[gnu::always_inline]] bool contents(std::string_view t, std::string_view& out, std::string& scratch) {
        if (t.size() < 2 || t.back() != '"') return syntaxFail("json: invalid string");
        out = t.substr(1, t.size() - 2);
        if (plain(out)) return true;
        scratch.clear();
        if (!jsontoken::AppendUnescaped(scratch, out)) return syntaxFail("json: invalid escape in a string");
        out = scratch;
        return true;
    }

    // Checks the current scalar token and moves past it.
    [[gnu::always_inline]] bool scalar() {
        const std::string_view t = token();
        switch (kindOf(at())) {
            case Kind::Null:
                if (is(t, "null")) break;
                return syntaxFail("json: invalid literal");
            case Kind::Bool:
                if (is(t, "true") || is(t, "false")) break;
                return syntaxFail("json: invalid literal");
            case Kind::Number:
                if (jsontoken::IsNumber(t)) break;
                return syntaxFail("json: invalid number");
            case Kind::String: {
                std::string_view s;
                if (!contents(t, s, scratch_)) return false;
                break;
            }
            case Kind::Object:
            case Kind::Array:
            case Kind::Invalid: return syntaxFail("json: invalid character looking for beginning of value");
        }
        ++i_;
        return true;
    }

    // A member's key and its colon; the current token is then the value.
    [[gnu::always_inline]] bool key(std::string_view& out) {
        if (at() != '"') return syntaxFail("json: expected a string key");
        if (!contents(token(), out, keyScratch_)) return false;
        ++i_;
        if (at() != ':') return syntaxFail("json: expected ':' after an object key");
        ++i_;
        return true;
    }

    // The members of the object at the current token (at `depth`): fn(key)
    // reads each value. False on a syntax error.
    template <typename Fn>
    bool members(std::size_t depth, Fn&& fn) {
        if (tooDeep(depth)) return false;
        ++i_;
        if (at() == '}') {
            ++i_;
            return true;
        }
        while (true) {
            std::string_view k;
            if (!key(k) || !fn(k)) return false;
            const char c = at();
            ++i_;
            if (c == ',') continue;
            if (c == '}') return true;
            --i_;
            return syntaxFail("json: expected ',' or '}'");
        }
    }

    template <typename Fn>
    bool elements(std::size_t depth, Fn&& fn) {
        if (tooDeep(depth)) return false;
        ++i_;
        if (at() == ']') {
            ++i_;
            return true;
        }
        while (true) {
            if (!fn()) return false;
            const char c = at();
            ++i_;
            if (c == ',') continue;
            if (c == ']') return true;
            --i_;
            return syntaxFail("json: expected ',' or ']'");
        }
    }

    // Checks the current value, whose nesting were it a container is
    // `depth`, on a stack of our own: no nesting reaches the call stack.
    [[gnu::always_inline]] bool skip(std::size_t depth) {
        const char first = at();
        if (first != '{' && first != '[') return scalar();
        return skipContainer(depth);
    }

    [[gnu::noinline]] bool skipContainer(std::size_t depth) {
        const std::size_t base = stack_.size();
        while (true) {
            // A value starts here.
            const char c = at();
            if (c == '{' || c == '[') {
                if (tooDeep(depth + (stack_.size() - base))) return false;
                const char close = c == '{' ? '}' : ']';
                ++i_;
                if (at() == close) {
                    ++i_;
                } else {
                    stack_.push_back(close);
                    if (close == '}') {
                        std::string_view k;
                        if (!key(k)) return false;
                    }
                    continue;
                }
            } else if (!scalar()) {
                return false;
            }
            // A value is complete: close what ends here.
            while (true) {
                if (stack_.size() == base) return true;
                const char next = at();
                const char close = stack_.back();
                if (next == ',') {
                    ++i_;
                    if (close == '}') {
                        std::string_view k;
                        if (!key(k)) return false;
                    }
                    break;
                }
                if (next != close)
                    return syntaxFail(close == '}' ? "json: expected ',' or '}'" : "json: expected ',' or ']'");
                ++i_;
                stack_.pop_back();
            }
        }
    }

    // --- the typed rules -------------------------------------------------

    void answer(DecodedAnswer& out) {
        members(1, [&](std::string_view k) {
            if (is(k, "result")) return result(out.Records);
            if (is(k, "success")) {
                if (kindOf(at()) == Kind::Bool) {
                    out.Success = is(token(), "true");
                    return scalar();
                }
                out.Success.reset();
                return skip(2);
            }
            if (is(k, "errors")) return errors(out.Errors);
            if (is(k, "result_info")) return info(out.Info);
            return skip(2);
        });
    }

    bool result(DNSRecords& records) {
        records.Result.clear();
        const Kind kind = kindOf(at());
        if (kind == Kind::Null) return scalar();
        if (kind != Kind::Array) typeFail("result", "list", kind);
        if (kind != Kind::Array || !building()) return skip(2);
        // The entries are not counted first (that is a pass of its own over
        // the list): the vector is sized from the first two entries' stride,
        // at most one byte of it per byte of text, and no more than
        // maxRecords entries are ever made.
        std::uint32_t first = 0;
        return elements(2, [&] {
            if (!building()) return skip(3);
            if (records.Result.size() >= maxRecords_) {
                tooMany_ = true;
                typeFail("more than " + std::to_string(maxRecords_) + " entries");
                return skip(3);
            }
            if (records.Result.empty()) {
                first = starts_[i_];
            } else if (records.Result.size() == 1 && starts_[i_] > first) {
                const std::size_t stride = starts_[i_] - first;
                const auto rest = static_cast<std::size_t>(end_ - text_) - first;
                records.Result.reserve(std::min({rest / stride + 1, maxRecords_, rest / sizeof(RecordEntry) + 2}));
                // A large list's vector is written from its start to (nearly)
                // its end: huge pages spare it most of its page faults.
                hugepages::Advise(records.Result.data(), records.Result.capacity() * sizeof(RecordEntry));
            }
            // The index behind the walk is given back as it goes (a large
            // text only), so it does not stand beside the records built.
            if ((records.Result.size() & 4095U) == 4095U && i_ > 4096) index_.release(i_ - 4096);
            records.Result.emplace_back();
            return entry(records.Result.back());
        });
    }

    bool entry(RecordEntry& e) {
        const Kind kind = kindOf(at());
        if (kind == Kind::Null) return scalar();
        if (kind != Kind::Object) {
            typeFail("result", "record entry", kind);
            return skip(3);
        }
        return members(3, [&](std::string_view k) { return field(k, e); });
    }

    [[gnu::always_inline]] bool field(std::string_view k, RecordEntry& e) {
        std::string* textField = nullptr;
        bool* flag = nullptr;
        bool ttl = false, priority = false;
        switch (k.size()) {
            case 2: textField = is(k, "id") ? &e.ID : nullptr; break;
            case 3: ttl = is(k, "ttl"); break;
            case 4: textField = is(k, "type") ? &e.Type : is(k, "name") ? &e.Name : nullptr; break;
            case 7:
                textField = is(k, "content") ? &e.Content : nullptr;
                flag = is(k, "proxied") ? &e.Proxied : nullptr;
                break;
            case 8: priority = is(k, "priority"); break;
            case 9: flag = is(k, "proxiable") ? &e.Proxiable : nullptr; break;
            default: break;
        }
        if ((textField == nullptr && flag == nullptr && !ttl && !priority) || !building()) return skip(4);
        const Kind kind = kindOf(at());
        if (kind == Kind::Null) return scalar();
        if (textField != nullptr) {
            if (kind == Kind::String) {
                std::string_view s;
                if (!contents(token(), s, *textField)) return false;
                if (s.data() != textField->data()) *textField = std::string(s);
                ++i_;
                return true;
            }
            typeFail(k, "string", kind);
        } else if (flag != nullptr) {
            if (kind == Kind::Bool) {
                *flag = is(token(), "true");
                return scalar();
            }
            typeFail(k, "bool", kind);
        } else {
            if (kind == Kind::Number) {
                const std::string_view t = token();
                if (!scalar()) return false;
                const auto n = jsontoken::Integer(t);
                if (ttl && n) {
                    e.TTL = *n;
                    return true;
                }
                if (priority && n && *n >= 0 && *n <= UINT16_MAX) {
                    e.Priority = static_cast<std::uint16_t>(*n);
                    return true;
                }
                --i_;  // checked; the type error skips it again
            }
            typeFail(k, ttl ? "int64" : "uint16", kind);
        }
        return skip(4);
    }

    // The extras are read leniently: only values of the expected type count;
    // of a repeated key the last one.
    bool lenientInt(std::int64_t& field, std::size_t depth) {
        field = 0;
        if (kindOf(at()) != Kind::Number) return skip(depth);
        const std::string_view t = token();
        if (!scalar()) return false;
        field = jsontoken::Integer(t).value_or(0);
        return true;
    }

    bool lenientText(std::string& field, std::size_t depth) {
        field.clear();
        if (kindOf(at()) != Kind::String) return skip(depth);
        std::string_view s;
        if (!contents(token(), s, field)) return false;
        if (s.data() != field.data()) field.assign(s);
        ++i_;
        return true;
    }

    // One error object at `depth`; `level` counts the error_chain nesting.
    // The reasons under "error_chain" go to chain, flattened depth first (a
    // reason before its own), at most MaxErrorChain of them; the error itself
    // is (*top)[at], or chain[at] when top is null.
    bool error(std::size_t depth, int level, std::vector<APIError>& chain, std::size_t at, std::vector<APIError>* top) {
        return members(depth, [&](std::string_view k) {
            APIError& e = top != nullptr ? (*top)[at] : chain[at];
            if (is(k, "code")) return lenientInt(e.Code, depth + 1);
            if (is(k, "message")) return lenientText(e.Message, depth + 1);
            if (!is(k, "error_chain") || level > MaxErrorChainDepth || kindOf(this->at()) != Kind::Array)
                return skip(depth + 1);
            return elements(depth + 1, [&] {
                if (kindOf(this->at()) != Kind::Object || chain.size() >= MaxErrorChain) return skip(depth + 2);
                chain.emplace_back();
                return error(depth + 2, level + 1, chain, chain.size() - 1, nullptr);
            });
        });
    }

    bool errors(std::vector<APIError>& out) {
        out.clear();
        if (kindOf(at()) != Kind::Array) return skip(2);
        return elements(2, [&] {
            if (kindOf(at()) != Kind::Object) return skip(3);
            out.emplace_back();
            const std::size_t n = out.size() - 1;
            std::vector<APIError> chain;
            const bool ok = error(3, 1, chain, n, &out);
            out[n].Chain = std::move(chain);
            return ok;
        });
    }

    bool info(std::optional<ResultInfo>& out) {
        if (kindOf(at()) != Kind::Object) {
            out.reset();
            return skip(2);
        }
        ResultInfo i;
        const bool ok = members(2, [&](std::string_view k) {
            std::int64_t* f = is(k, "page")          ? &i.Page
                              : is(k, "per_page")    ? &i.PerPage
                              : is(k, "count")       ? &i.Count
                              : is(k, "total_count") ? &i.TotalCount
                              : is(k, "total_pages") ? &i.TotalPages
                                                     : nullptr;
            return f != nullptr ? lenientInt(*f, 3) : skip(3);
        });
        out = i;
        return ok;
    }

    jsonindex::Index& index_;
    const char* text_;
    const char* end_;
    const std::uint32_t* starts_;
    std::uint32_t count_;
    std::uint32_t i_ = 0;  // the current token
    std::size_t maxRecords_;
    std::string syntax_;
    std::string typeError_;
    bool tooMany_ = false;
    const char* nextSlash_ = nullptr;
    std::vector<char> stack_;  // the closing bytes of the containers skip() is in
    std::string scratch_;
    std::string keyScratch_;
};

// One index per thread, reused across calls: its buffer grows to the largest
// answer read on the thread, so the pages of a listing allocate (and fault
// in) nothing after the first. Calls run on many threads at once, each with
// its own.
struct ThreadIndex {
    jsonindex::Index index;
    // A padded copy of a body that came without padding, reused the same way.
    std::unique_ptr<char[]> copy;
    std::size_t copyCapacity = 0;

    // The body followed by the index's padding.
    const char* padded(std::string_view body) {
        const std::size_t need = body.size() + jsonindex::Padding();
        if (copyCapacity < need) {
            copy.reset(new char[need]);
            copyCapacity = need;
        }
        std::memcpy(copy.get(), body.data(), body.size());
        std::memset(copy.get() + body.size(), 0, jsonindex::Padding());
        return copy.get();
    }
};

ThreadIndex& threadIndex() {
    thread_local ThreadIndex t;
    return t;
}

}  // namespace

std::size_t DecodePadding() { return jsonindex::Padding(); }

DecodeResult DecodeDNSRecords(std::string_view body) { return DecodeDNSRecords(body, DecodeLimits{}, 0); }

DecodeResult DecodeDNSRecords(std::string_view body, DecodeLimits limits) { return DecodeDNSRecords(body, limits, 0); }

DecodeResult DecodeDNSRecords(std::string_view body, std::size_t readable) {
    return DecodeDNSRecords(body, DecodeLimits{}, readable);
}

DecodeResult DecodeDNSRecords(std::string_view body, DecodeLimits limits, std::size_t readable) {
    DecodeResult out;
    ThreadIndex& t = threadIndex();
    const std::string_view text(readable >= jsonindex::Padding() ? body.data() : t.padded(body), body.size());
    bool syntax = true;  // whether a refusal is for the text's syntax (worded below)
    out.Error = t.index.build(text);
    if (out.Error.empty()) {
        Decoder decoder(text, t.index, limits.maxRecords);
        decoder.document(out.Answer);
        out.Error = decoder.verdict();
        out.TooMany = decoder.tooMany();
        syntax = decoder.syntaxWorded();
    }
    if (!out.Error.empty()) {
        // Invalid UTF-8 fails the first pass; such bytes become U+FFFD and the
        // repaired (valid) text is read again. The check runs only on a
        // refused text.
        if (!utf8::IsValid(body)) {
            const std::string repaired = utf8::ReplaceInvalid(body);
            return DecodeDNSRecords(repaired, limits, 0);
        }
        out.Answer = {};
        // The wording of a syntax error is the re-indenter's, with its offset,
        // so the panel words both answers' refusals alike.
        jsontree::Tree tree;
        if (syntax) {
            if (std::string why = jsontree::Read(body, tree, jsontree::Numbers::RawOnly); !why.empty())
                out.Error = std::move(why);
        }
    }
    return out;
}

}  // namespace cloudflare
