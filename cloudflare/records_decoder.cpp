// DecodeDNSRecords: one pass over simdjson's On-Demand iteration that checks
// the whole text and builds the records straight from it. No tree or tape is
// made: the text, its structural index and the records are all the memory a
// decode takes. Every scalar is judged from its raw token by the rules in
// json_token.hpp, so the library's own limits (numbers beyond a double or 64
// bits, unpaired surrogate escapes) never refuse a text.
#include <simdjson.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "cloudflare/json_token.hpp"
#include "cloudflare/json_tree.hpp"
#include "cloudflare/records.hpp"
#include "cloudflare/utf8.hpp"

namespace cloudflare {
namespace {

namespace od = simdjson::ondemand;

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

// A value's raw token: from its first byte to the next structural byte, the
// whitespace before that dropped.
std::string_view trimmed(std::string_view token) {
    while (!token.empty() && isSpace(token.back())) token.remove_suffix(1);
    return token;
}

Kind kindOf(std::string_view token) {
    if (token.empty()) return Kind::Invalid;
    switch (token.front()) {
        case '{': return Kind::Object;
        case '[': return Kind::Array;
        case '"': return Kind::String;
        case 'n': return Kind::Null;
        case 't':
        case 'f': return Kind::Bool;
        default: return token.front() == '-' || (token.front() >= '0' && token.front() <= '9') ? Kind::Number : Kind::Invalid;
    }
}

class Decoder {
public:
    Decoder(std::string_view body, std::size_t maxRecords) : end_(body.data() + body.size()), maxRecords_(maxRecords) {}

    // The verdict: a syntax error when there is one anywhere in the text, else
    // the first type error, else empty.
    std::string verdict() const { return syntax_.empty() ? typeError_ : syntax_; }
    bool tooMany() const { return syntax_.empty() && tooMany_; }
    // A refusal for the text's syntax, other than its depth.
    bool syntaxWorded() const { return !syntax_.empty() && !tooDeep_; }

    bool started() const { return started_; }

    void document(od::document& doc, DecodedAnswer& out) {
        started_ = true;
        std::string_view token;
        if (!check(doc.raw_json_token().get(token))) return;
        const Kind kind = kindOf(token);
        if (kind == Kind::Object) {
            od::object root;
            if (!check(doc.get_object().get(root))) return;
            answer(root, out);
        } else if (kind == Kind::Array) {
            od::array root;
            if (!check(doc.get_array().get(root))) return;
            if (!walk(root, 1)) return;
            typeFail("json: cannot decode array into DNSRecords");
        } else {
            // A scalar document: its token must reach the end of the text.
            if (token.data() + token.size() != end_) {
                syntax_ = "json: invalid character after top-level value";
                return;
            }
            if (!scalar(token)) return;
            if (kind != Kind::Null) typeFail("json: cannot decode " + std::string(kindName(kind)) + " into DNSRecords");
            return;
        }
        const char* rest = nullptr;
        if (syntax_.empty() && doc.current_location().get(rest) != simdjson::OUT_OF_BOUNDS)
            syntax_ = "json: invalid character after top-level value";
    }

private:
    // --- syntax ---------------------------------------------------------

    bool check(simdjson::error_code err) {
        if (err == simdjson::SUCCESS) [[likely]]
            return true;
        return failed(err);
    }

    [[gnu::noinline]] bool failed(simdjson::error_code err) {
        if (syntax_.empty()) syntax_ = std::string("json: ") + simdjson::error_message(err);
        return false;
    }

    bool syntaxFail(std::string why) {
        if (syntax_.empty()) syntax_ = std::move(why);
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

    // Whether a string's contents (keys included) hold no backslash. Strings
    // are met in the text's order, so the next backslash is looked for only
    // past the last one found: one scan of the text for all of them. Without
    // a backslash the contents cannot hold a quote either (the first pass
    // ends a string at its first unescaped quote).
    bool plain(std::string_view s) {
        if (nextSlash_ < s.data()) {
            const void* hit = std::memchr(s.data(), '\\', static_cast<std::size_t>(end_ - s.data()));
            nextSlash_ = hit != nullptr ? static_cast<const char*>(hit) : end_;
        }
        return nextSlash_ >= s.data() + s.size();
    }

    // A string token's contents (between its quotes), or false.
    bool contents(std::string_view token, std::string_view& out) {
        if (token.size() < 2 || token.back() != '"') return syntaxFail("json: invalid string");
        out = token.substr(1, token.size() - 2);
        return true;
    }

    // A value's token, trimmed. The library takes a string followed by a
    // colon for a key wherever it skips, so such a value ends the text here;
    // its token then reads as invalid.
    std::string_view token(od::value& v) {
        const std::string_view raw = v.raw_json_token();
        if (!raw.empty() && raw.front() == '"' && raw.data()[raw.size()] == ':') {
            syntaxFail("json: a string followed by ':' where a value belongs");
            return "?";
        }
        return trimmed(raw);
    }

    // Checks one scalar token (trimmed); containers are walked instead.
    bool scalar(std::string_view token) {
        if (!syntax_.empty()) return false;
        switch (kindOf(token)) {
            case Kind::Null:
                if (token == "null") return true;
                break;
            case Kind::Bool:
                if (token == "true" || token == "false") return true;
                break;
            case Kind::Number:
                if (jsontoken::IsNumber(token)) return true;
                return syntaxFail("json: invalid number");
            case Kind::String: {
                std::string_view s;
                if (!contents(token, s)) return false;
                if (plain(s)) return true;
                scratch_.clear();
                if (jsontoken::AppendUnescaped(scratch_, s)) return true;
                return syntaxFail("json: invalid escape in a string");
            }
            case Kind::Object:
            case Kind::Array:
            case Kind::Invalid: break;
        }
        return syntaxFail("json: invalid literal");
    }

    // A string token's text into field (checked as scalar() checks it).
    bool text(std::string_view token, std::string& field) {
        if (!syntax_.empty()) return false;
        std::string_view s;
        if (!contents(token, s)) return false;
        if (plain(s)) {
            field.assign(s);
            return true;
        }
        field.clear();
        if (jsontoken::AppendUnescaped(field, s)) return true;
        return syntaxFail("json: invalid escape in a string");
    }

    // An object member's key, unescaped when it holds escapes. It ends at the
    // last quote before the colon that precedes the value.
    bool key(od::field& f, std::string_view& out) {
        const char* start = f.key().raw();
        const char* p = f.value().raw_json_token().data();
        do --p;
        while (*p != ':');
        do --p;
        while (*p != '"');
        const std::string_view raw(start, static_cast<std::size_t>(p - start));
        if (plain(raw)) {
            out = raw;
            return true;
        }
        keyScratch_.clear();
        if (!jsontoken::AppendUnescaped(keyScratch_, raw)) return syntaxFail("json: invalid escape in a key");
        out = keyScratch_;
        return true;
    }

    // Every value below an ignored one is checked, on a stack of our own so
    // that no nesting reaches the call stack.
    struct Frame {
        od::array_iterator elements;
        od::object_iterator members;
        std::size_t depth = 0;  // the container's own nesting
        bool object = false;
        bool started = false;
    };

    bool tooDeep(std::size_t depth) {
        if (depth <= MaxDepth) return false;
        tooDeep_ = syntax_.empty();
        return !check(simdjson::DEPTH_ERROR);
    }

    // Pushes a container at `depth` or checks a scalar.
    bool enter(od::value& v, std::size_t depth) {
        const std::string_view t = token(v);
        const Kind kind = kindOf(t);
        if (kind != Kind::Array && kind != Kind::Object) return scalar(t);
        if (tooDeep(depth)) return false;
        Frame f;
        f.depth = depth;
        f.object = kind == Kind::Object;
        if (f.object) {
            od::object o;
            if (!check(v.get_object().get(o)) || !check(o.begin().get(f.members))) return false;
        } else {
            od::array a;
            if (!check(v.get_array().get(a)) || !check(a.begin().get(f.elements))) return false;
        }
        stack_.push_back(f);
        return true;
    }

    // Runs the stack down to `base` frames.
    bool run(std::size_t base) {
        while (stack_.size() > base) {
            Frame& f = stack_.back();
            const std::size_t child = f.depth + 1;
            if (f.object) {
                if (f.started) ++f.members;
                f.started = true;
                if (!(f.members != f.members)) {
                    stack_.pop_back();
                    continue;
                }
                od::field field;
                if (!check((*f.members).get(field))) return false;
                std::string_view k;
                if (!key(field, k) || !enter(field.value(), child)) return false;
            } else {
                if (f.started) ++f.elements;
                f.started = true;
                if (!(f.elements != f.elements)) {
                    stack_.pop_back();
                    continue;
                }
                od::value item;
                if (!check((*f.elements).get(item)) || !enter(item, child)) return false;
            }
        }
        return syntax_.empty();
    }

    // Checks a value whose nesting, were it a container, is `depth`.
    bool walk(od::value& v, std::size_t depth) {
        const std::string_view t = token(v);
        const Kind kind = kindOf(t);
        if (kind != Kind::Array && kind != Kind::Object) return scalar(t);
        const std::size_t base = stack_.size();
        const bool ok = enter(v, depth) && run(base);
        stack_.resize(base);
        return ok;
    }
    bool walk(od::array& a, std::size_t depth) {
        if (tooDeep(depth)) return false;
        Frame f;
        f.depth = depth;
        if (!check(a.begin().get(f.elements))) return false;
        const std::size_t base = stack_.size();
        stack_.push_back(f);
        const bool ok = run(base);
        stack_.resize(base);
        return ok;
    }

    // Iterates an object's members: fn(key, value) returns false on a syntax error.
    template <typename Fn>
    bool members(od::object& o, Fn&& fn) {
        for (auto m : o) {
            if (!syntax_.empty() || !check(m.error())) return false;
            od::field& f = m.value_unsafe();
            std::string_view k;
            if (!key(f, k)) return false;
            if (!fn(k, f.value())) return false;
        }
        return syntax_.empty();
    }

    template <typename Fn>
    bool elements(od::array& a, Fn&& fn) {
        for (auto e : a) {
            od::value v;
            if (!syntax_.empty() || !check(e.get(v))) return false;
            if (!fn(v)) return false;
        }
        return syntax_.empty();
    }

    // --- the typed rules -------------------------------------------------

    void answer(od::object& root, DecodedAnswer& out) {
        members(root, [&](std::string_view k, od::value& v) {
            if (k == "result") return result(v, out.Records);
            if (k == "success") {
                const std::string_view t = token(v);
                if (kindOf(t) == Kind::Bool) {
                    if (!scalar(t)) return false;
                    out.Success = t == "true";
                    return true;
                }
                out.Success.reset();
                return walk(v, 2);
            }
            if (k == "errors") return errors(v, out.Errors);
            if (k == "result_info") return info(v, out.Info);
            return walk(v, 2);
        });
    }

    bool result(od::value& v, DNSRecords& records) {
        records.Result.clear();
        const std::string_view t = token(v);
        const Kind kind = kindOf(t);
        if (kind == Kind::Null) return scalar(t);
        if (kind != Kind::Array || !building()) {
            if (kind != Kind::Array) typeFail("result", "list", kind);
            return walk(v, 2);
        }
        od::array a;
        if (!check(v.get_array().get(a))) return false;
        // The entries are not counted first (that is a pass of its own over
        // the list): the vector is sized from the first two entries' stride,
        // at most one byte of it per byte of text, and no more than
        // maxRecords entries are ever made.
        const char* first = nullptr;
        return elements(a, [&](od::value& item) {
            if (!building()) return walk(item, 3);
            if (records.Result.size() >= maxRecords_) {
                tooMany_ = true;
                typeFail("more than " + std::to_string(maxRecords_) + " entries");
                return walk(item, 3);
            }
            const char* at = item.raw_json_token().data();
            if (records.Result.size() == 0) {
                first = at;
            } else if (records.Result.size() == 1 && at > first) {
                const auto stride = static_cast<std::size_t>(at - first);
                const auto rest = static_cast<std::size_t>(end_ - first);
                records.Result.reserve(std::min({rest / stride + 1, maxRecords_, rest / sizeof(RecordEntry) + 2}));
            }
            records.Result.emplace_back();
            return entry(item, records.Result.back());
        });
    }

    bool entry(od::value& v, RecordEntry& e) {
        const std::string_view t = token(v);
        const Kind kind = kindOf(t);
        if (kind == Kind::Null) return scalar(t);
        if (kind != Kind::Object) {
            typeFail("result", "record entry", kind);
            return walk(v, 3);
        }
        od::object o;
        if (!check(v.get_object().get(o))) return false;
        return members(o, [&](std::string_view k, od::value& x) { return field(k, x, e); });
    }

    bool field(std::string_view k, od::value& x, RecordEntry& e) {
        std::string* textField = nullptr;
        bool* flag = nullptr;
        bool ttl = false, priority = false;
        switch (k.size()) {
            case 2: textField = k == "id" ? &e.ID : nullptr; break;
            case 3: ttl = k == "ttl"; break;
            case 4: textField = k == "type" ? &e.Type : k == "name" ? &e.Name : nullptr; break;
            case 7:
                textField = k == "content" ? &e.Content : nullptr;
                flag = k == "proxied" ? &e.Proxied : nullptr;
                break;
            case 8: priority = k == "priority"; break;
            case 9: flag = k == "proxiable" ? &e.Proxiable : nullptr; break;
            default: break;
        }
        if ((textField == nullptr && flag == nullptr && !ttl && !priority) || !building()) return walk(x, 4);
        const std::string_view t = token(x);
        const Kind kind = kindOf(t);
        if (kind == Kind::Null) return scalar(t);
        if (textField != nullptr) {
            if (kind == Kind::String) return text(t, *textField);
            typeFail(k, "string", kind);
        } else if (flag != nullptr) {
            if (kind == Kind::Bool) {
                *flag = t == "true";
                return scalar(t);
            }
            typeFail(k, "bool", kind);
        } else {
            if (kind == Kind::Number) {
                if (!scalar(t)) return false;
                const auto n = jsontoken::Integer(t);
                if (ttl && n) {
                    e.TTL = *n;
                    return true;
                }
                if (priority && n && *n >= 0 && *n <= UINT16_MAX) {
                    e.Priority = static_cast<std::uint16_t>(*n);
                    return true;
                }
            }
            typeFail(k, ttl ? "int64" : "uint16", kind);
        }
        return walk(x, 4);
    }

    // The extras are read leniently: only values of the expected type count;
    // of a repeated key the last one.
    bool lenientInt(od::value& v, std::int64_t& field, std::size_t depth) {
        const std::string_view t = token(v);
        field = 0;
        if (kindOf(t) != Kind::Number) return walk(v, depth);
        if (!scalar(t)) return false;
        field = jsontoken::Integer(t).value_or(0);
        return true;
    }

    bool lenientText(od::value& v, std::string& field, std::size_t depth) {
        const std::string_view t = token(v);
        field.clear();
        if (kindOf(t) != Kind::String) return walk(v, depth);
        return text(t, field);
    }

    // One error object at `depth`; `level` counts the error_chain nesting.
    // The reasons under "error_chain" go to chain, flattened depth first (a
    // reason before its own), at most MaxErrorChain of them.
    bool error(od::value& v, std::size_t depth, int level, std::vector<APIError>& chain, std::size_t at,
               std::vector<APIError>* top) {
        od::object o;
        if (!check(v.get_object().get(o))) return false;
        return members(o, [&](std::string_view k, od::value& x) {
            APIError& e = top != nullptr ? (*top)[at] : chain[at];
            if (k == "code") return lenientInt(x, e.Code, depth + 1);
            if (k == "message") return lenientText(x, e.Message, depth + 1);
            if (k != "error_chain" || level > MaxErrorChainDepth || kindOf(token(x)) != Kind::Array)
                return walk(x, depth + 1);
            od::array a;
            if (!check(x.get_array().get(a))) return false;
            if (tooDeep(depth + 1)) return false;
            return elements(a, [&](od::value& item) {
                if (kindOf(token(item)) != Kind::Object || chain.size() >= MaxErrorChain)
                    return walk(item, depth + 2);
                chain.emplace_back();
                return error(item, depth + 2, level + 1, chain, chain.size() - 1, nullptr);
            });
        });
    }

    bool errors(od::value& v, std::vector<APIError>& out) {
        out.clear();
        if (kindOf(token(v)) != Kind::Array) return walk(v, 2);
        od::array a;
        if (!check(v.get_array().get(a))) return false;
        return elements(a, [&](od::value& item) {
            if (kindOf(token(item)) != Kind::Object) return walk(item, 3);
            out.emplace_back();
            const std::size_t at = out.size() - 1;
            // The top error's own chain: a separate vector, filled as it is read.
            std::vector<APIError> chain;
            const bool ok = error(item, 3, 1, chain, at, &out);
            out[at].Chain = std::move(chain);
            return ok;
        });
    }

    bool info(od::value& v, std::optional<ResultInfo>& out) {
        if (kindOf(token(v)) != Kind::Object) {
            out.reset();
            return walk(v, 2);
        }
        od::object o;
        if (!check(v.get_object().get(o))) return false;
        ResultInfo i;
        const bool ok = members(o, [&](std::string_view k, od::value& x) {
            std::int64_t* f = k == "page"          ? &i.Page
                              : k == "per_page"    ? &i.PerPage
                              : k == "count"       ? &i.Count
                              : k == "total_count" ? &i.TotalCount
                              : k == "total_pages" ? &i.TotalPages
                                                   : nullptr;
            return f != nullptr ? lenientInt(x, *f, 3) : walk(x, 3);
        });
        out = i;
        return ok;
    }

    const char* end_;
    std::size_t maxRecords_;
    std::string syntax_;
    std::string typeError_;
    bool tooMany_ = false;
    bool tooDeep_ = false;
    const char* nextSlash_ = nullptr;
    bool started_ = false;
    std::vector<Frame> stack_;
    std::string scratch_;
    std::string keyScratch_;
};

// One parser per thread, reused across calls: its buffers grow to the largest
// answer read on the thread, so the pages of a listing allocate (and fault
// in) nothing after the first. Calls run on many threads at once, each with
// its own.
struct ThreadParser {
    od::parser parser;
    // A padded copy of a body that came without padding, reused the same way.
    std::unique_ptr<char[]> copy;
    std::size_t copyCapacity = 0;

    // The body followed by simdjson::SIMDJSON_PADDING readable bytes.
    const char* padded(std::string_view body) {
        const std::size_t need = body.size() + simdjson::SIMDJSON_PADDING;
        if (copyCapacity < need) {
            copy.reset(new char[need]);
            copyCapacity = need;
        }
        std::memcpy(copy.get(), body.data(), body.size());
        std::memset(copy.get() + body.size(), 0, simdjson::SIMDJSON_PADDING);
        return copy.get();
    }
};

ThreadParser& threadParser() {
    thread_local ThreadParser p;
    return p;
}

}  // namespace

std::size_t DecodePadding() { return simdjson::SIMDJSON_PADDING; }

DecodeResult DecodeDNSRecords(std::string_view body) { return DecodeDNSRecords(body, DecodeLimits{}, 0); }

DecodeResult DecodeDNSRecords(std::string_view body, DecodeLimits limits) { return DecodeDNSRecords(body, limits, 0); }

DecodeResult DecodeDNSRecords(std::string_view body, std::size_t readable) {
    return DecodeDNSRecords(body, DecodeLimits{}, readable);
}

DecodeResult DecodeDNSRecords(std::string_view body, DecodeLimits limits, std::size_t readable) {
    DecodeResult out;
    ThreadParser& tp = threadParser();
    const char* text = readable >= simdjson::SIMDJSON_PADDING ? body.data() : tp.padded(body);
    const std::string_view view(text, body.size());
    Decoder decoder(view, limits.maxRecords);
    od::document doc;
    if (auto err = tp.parser.iterate(text, body.size(), body.size() + simdjson::SIMDJSON_PADDING).get(doc);
        err != simdjson::SUCCESS) {
        out.Error = std::string("json: ") + simdjson::error_message(err);
    } else {
        decoder.document(doc, out.Answer);
        out.Error = decoder.verdict();
        out.TooMany = decoder.tooMany();
    }
    const bool syntax = !out.Error.empty() && (decoder.syntaxWorded() || !decoder.started());
    if (!out.Error.empty()) {
        // Invalid UTF-8 fails the library's first pass; such bytes become
        // U+FFFD and the repaired (valid) text is read again. The check runs
        // only on a refused text.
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
