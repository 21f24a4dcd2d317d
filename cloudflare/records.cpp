#include "cloudflare/records.hpp"

#include <simdjson.h>

#include <charconv>
#include <cstring>
#include <memory>

#include "cloudflare/json_tree.hpp"
#include "cloudflare/printable.hpp"
#include "cloudflare/utf8.hpp"

namespace cloudflare {
namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

struct Decoder {
    std::string error;
    std::size_t maxRecords = SIZE_MAX;
    bool tooMany = false;

    bool fail(std::string_view key, std::string_view want, element value) {
        error = "json: cannot decode ";
        error += typeName(value.type());
        error += " into field \"";
        error += key;
        error += "\" of type ";
        error += want;
        return false;
    }

    static std::string_view typeName(element_type t) {
        switch (t) {
            case element_type::ARRAY: return "array";
            case element_type::OBJECT: return "object";
            case element_type::INT64:
            case element_type::UINT64:
            case element_type::DOUBLE: return "number";
            case element_type::STRING: return "string";
            case element_type::BOOL: return "bool";
            case element_type::NULL_VALUE: return "null";
        }
        return "value";
    }

    bool text(std::string_view key, element value, std::string& field) {
        if (value.is_null()) return true;
        std::string_view s;
        if (value.get(s) != simdjson::SUCCESS) return fail(key, "string", value);
        field.assign(s);
        return true;
    }

    bool boolean(std::string_view key, element value, bool& field) {
        if (value.is_null()) return true;
        if (value.get(field) != simdjson::SUCCESS) return fail(key, "bool", value);
        return true;
    }

    bool integer(std::string_view key, element value, std::int64_t& field) {
        if (value.is_null()) return true;
        if (value.type() != element_type::INT64) return fail(key, "int64", value);
        field = value.get_int64().value_unsafe();
        return true;
    }

    bool priority(std::string_view key, element value, std::optional<std::uint16_t>& field) {
        if (value.is_null()) return true;
        if (value.type() != element_type::INT64) return fail(key, "uint16", value);
        const std::int64_t n = value.get_int64().value_unsafe();
        if (n < 0 || n > UINT16_MAX) return fail(key, "uint16", value);
        field = static_cast<std::uint16_t>(n);
        return true;
    }

    bool entry(element value, RecordEntry& e) {
        if (value.is_null()) return true;
        simdjson::dom::object object;
        if (value.get(object) != simdjson::SUCCESS) return fail("result", "record entry", value);
        for (auto field : object) {
            std::string_view key = field.key;
            bool ok = true;
            if (key == "id") ok = text(key, field.value, e.ID);
            else if (key == "type") ok = text(key, field.value, e.Type);
            else if (key == "name") ok = text(key, field.value, e.Name);
            else if (key == "content") ok = text(key, field.value, e.Content);
            else if (key == "proxied") ok = boolean(key, field.value, e.Proxied);
            else if (key == "proxiable") ok = boolean(key, field.value, e.Proxiable);
            else if (key == "ttl") ok = integer(key, field.value, e.TTL);
            else if (key == "priority") ok = priority(key, field.value, e.Priority);
            if (!ok) return false;
        }
        return true;
    }

    bool result(element value, DNSRecords& records) {
        records.Result.clear();
        if (value.is_null()) return true;
        simdjson::dom::array array;
        if (value.get(array) != simdjson::SUCCESS) return fail("result", "list", value);
        // Counted before anything is made of them: a million empty entries
        // are a few bytes each in the text but not in memory.
        if (array.size() > maxRecords) {
            tooMany = true;
            error = "more than " + std::to_string(maxRecords) + " entries";
            return false;
        }
        records.Result.reserve(array.size());
        for (auto item : array) {
            records.Result.emplace_back();
            if (!entry(item, records.Result.back())) return false;
        }
        return true;
    }
};

// The extras are read leniently: only values of the expected type count.
std::int64_t lenientInt(simdjson::dom::object object, std::string_view key) {
    std::int64_t v = 0;
    if (object[key].get(v) != simdjson::SUCCESS) return 0;
    return v;
}

APIError readError(simdjson::dom::object object) {
    APIError e;
    e.Code = lenientInt(object, "code");
    std::string_view message;
    if (object["message"].get(message) == simdjson::SUCCESS) e.Message.assign(message);
    return e;
}

// The reasons under "error_chain", flattened depth first; the depth is
// bounded, so the recursion is too.
void readChain(simdjson::dom::object object, std::vector<APIError>& chain, int depth) {
    simdjson::dom::array array;
    if (depth > MaxErrorChainDepth || object["error_chain"].get(array) != simdjson::SUCCESS) return;
    for (auto item : array) {
        simdjson::dom::object inner;
        if (item.get(inner) != simdjson::SUCCESS) continue;
        if (chain.size() >= MaxErrorChain) return;
        chain.push_back(readError(inner));
        readChain(inner, chain, depth + 1);
    }
}

void readErrors(element value, std::vector<APIError>& errors) {
    errors.clear();
    simdjson::dom::array array;
    if (value.get(array) != simdjson::SUCCESS) return;
    for (auto item : array) {
        simdjson::dom::object object;
        if (item.get(object) != simdjson::SUCCESS) continue;
        APIError e = readError(object);
        readChain(object, e.Chain, 1);
        errors.push_back(std::move(e));
    }
}

void readInfo(element value, std::optional<ResultInfo>& info) {
    simdjson::dom::object object;
    if (value.get(object) != simdjson::SUCCESS) {
        info.reset();
        return;
    }
    ResultInfo i;
    i.Page = lenientInt(object, "page");
    i.PerPage = lenientInt(object, "per_page");
    i.Count = lenientInt(object, "count");
    i.TotalCount = lenientInt(object, "total_count");
    i.TotalPages = lenientInt(object, "total_pages");
    info = i;
}

// The same rules over our own reader's tree, for the texts the library refuses
// but the system's decoder reads: numbers beyond a double or 64-bit integers
// in ignored members (only their syntax matters), unpaired surrogate escapes.
class TreeDecoder {
public:
    TreeDecoder(const jsontree::Tree& tree, std::string_view text, std::size_t maxRecords)
        : tree_(tree), text_(text), maxRecords_(maxRecords) {}

    bool tooMany() const { return tooMany_; }

    std::string decode(DecodedAnswer& out) {
        using jsontree::Kind;
        const jsontree::Value& root = tree_.root;
        if (root.kind == Kind::Null) return {};
        if (root.kind != Kind::Object) return "json: cannot decode " + kindName(root) + " into DNSRecords";
        for (const jsontree::Member& m : members(root)) {
            std::string_view key = tree_.text(m.keyStart, m.keyLength);
            if (key == "result") {
                if (!result(m.value, out.Records)) return error_;
            } else if (key == "success") {
                if (m.value.kind == Kind::True || m.value.kind == Kind::False) {
                    out.Success = m.value.kind == Kind::True;
                }
            } else if (key == "errors") {
                errors(m.value, out.Errors);
            } else if (key == "result_info") {
                info(m.value, out.Info);
            }
        }
        return {};
    }

private:
    struct Range {
        const jsontree::Member* b;
        const jsontree::Member* e;
        const jsontree::Member* begin() const { return b; }
        const jsontree::Member* end() const { return e; }
    };

    Range members(const jsontree::Value& v) const {
        const jsontree::Member* first = tree_.members.data() + v.start;
        return Range{first, first + v.count};
    }

    static std::string kindName(const jsontree::Value& v) {
        using jsontree::Kind;
        switch (v.kind) {
            case Kind::Null: return "null";
            case Kind::False:
            case Kind::True: return "bool";
            case Kind::Number: return "number";
            case Kind::String: return "string";
            case Kind::Object: return "object";
            case Kind::Array: return "array";
        }
        return "value";
    }

    bool fail(std::string_view key, std::string_view want, const jsontree::Value& v) {
        error_ = "json: cannot decode " + kindName(v) + " into field \"" + std::string(key) + "\" of type " +
                 std::string(want);
        return false;
    }

    // A JSON integer token that fits 64 bits ("-0" included).
    std::optional<std::int64_t> integer(const jsontree::Value& v) const {
        std::string_view token = text_.substr(v.start, v.count);
        if (token.find_first_of(".eE") != std::string_view::npos) return std::nullopt;
        std::int64_t n = 0;
        auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), n);
        if (ec != std::errc{} || end != token.data() + token.size()) return std::nullopt;
        return n;
    }

    bool entry(const jsontree::Value& v, RecordEntry& e) {
        using jsontree::Kind;
        if (v.kind == Kind::Null) return true;
        if (v.kind != Kind::Object) return fail("result", "record entry", v);
        for (const jsontree::Member& m : members(v)) {
            std::string_view key = tree_.text(m.keyStart, m.keyLength);
            const jsontree::Value& x = m.value;
            std::string* text = key == "id"        ? &e.ID
                                : key == "type"    ? &e.Type
                                : key == "name"    ? &e.Name
                                : key == "content" ? &e.Content
                                                   : nullptr;
            bool* flag = key == "proxied" ? &e.Proxied : key == "proxiable" ? &e.Proxiable : nullptr;
            if (x.kind == Kind::Null) continue;
            if (text != nullptr) {
                if (x.kind != Kind::String) return fail(key, "string", x);
                text->assign(tree_.text(x.start, x.count));
            } else if (flag != nullptr) {
                if (x.kind != Kind::True && x.kind != Kind::False) return fail(key, "bool", x);
                *flag = x.kind == Kind::True;
            } else if (key == "ttl") {
                auto n = x.kind == Kind::Number ? integer(x) : std::nullopt;
                if (!n) return fail(key, "int64", x);
                e.TTL = *n;
            } else if (key == "priority") {
                auto n = x.kind == Kind::Number ? integer(x) : std::nullopt;
                if (!n || *n < 0 || *n > UINT16_MAX) return fail(key, "uint16", x);
                e.Priority = static_cast<std::uint16_t>(*n);
            }
        }
        return true;
    }

    bool result(const jsontree::Value& v, DNSRecords& records) {
        using jsontree::Kind;
        records.Result.clear();
        if (v.kind == Kind::Null) return true;
        if (v.kind != Kind::Array) return fail("result", "list", v);
        if (v.count > maxRecords_) {
            tooMany_ = true;
            error_ = "more than " + std::to_string(maxRecords_) + " entries";
            return false;
        }
        records.Result.reserve(v.count);
        for (const jsontree::Member& m : members(v)) {
            records.Result.emplace_back();
            if (!entry(m.value, records.Result.back())) return false;
        }
        return true;
    }

    std::int64_t lenientInt(const jsontree::Value& object, std::string_view key) const {
        for (const jsontree::Member& m : members(object)) {
            if (tree_.text(m.keyStart, m.keyLength) != key) continue;
            if (m.value.kind != jsontree::Kind::Number) return 0;
            return integer(m.value).value_or(0);
        }
        return 0;
    }

    APIError error(const jsontree::Value& object) const {
        APIError e;
        e.Code = lenientInt(object, "code");
        for (const jsontree::Member& f : members(object)) {
            if (tree_.text(f.keyStart, f.keyLength) == "message" && f.value.kind == jsontree::Kind::String) {
                e.Message.assign(tree_.text(f.value.start, f.value.count));
            }
        }
        return e;
    }

    // As readChain above: depth first, bounded depth.
    void chain(const jsontree::Value& object, std::vector<APIError>& out, int depth) const {
        if (depth > MaxErrorChainDepth) return;
        for (const jsontree::Member& f : members(object)) {
            if (tree_.text(f.keyStart, f.keyLength) != "error_chain" || f.value.kind != jsontree::Kind::Array) continue;
            for (const jsontree::Member& m : members(f.value)) {
                if (m.value.kind != jsontree::Kind::Object) continue;
                if (out.size() >= MaxErrorChain) return;
                out.push_back(error(m.value));
                chain(m.value, out, depth + 1);
            }
        }
    }

    void errors(const jsontree::Value& v, std::vector<APIError>& out) const {
        out.clear();
        if (v.kind != jsontree::Kind::Array) return;
        for (const jsontree::Member& m : members(v)) {
            if (m.value.kind != jsontree::Kind::Object) continue;
            APIError e = error(m.value);
            chain(m.value, e.Chain, 1);
            out.push_back(std::move(e));
        }
    }

    void info(const jsontree::Value& v, std::optional<ResultInfo>& out) const {
        if (v.kind != jsontree::Kind::Object) {
            out.reset();
            return;
        }
        ResultInfo i;
        i.Page = lenientInt(v, "page");
        i.PerPage = lenientInt(v, "per_page");
        i.Count = lenientInt(v, "count");
        i.TotalCount = lenientInt(v, "total_count");
        i.TotalPages = lenientInt(v, "total_pages");
        out = i;
    }

    const jsontree::Tree& tree_;
    std::string_view text_;
    std::size_t maxRecords_;
    bool tooMany_ = false;
    std::string error_;
};

DecodeResult decodeWithTree(std::string_view body, std::size_t maxRecords) {
    DecodeResult out;
    jsontree::Tree tree;
    if (std::string error = jsontree::Read(body, tree, jsontree::Numbers::RawOnly); !error.empty()) {
        out.Error = std::move(error);
        return out;
    }
    TreeDecoder decoder(tree, body, maxRecords);
    if (std::string error = decoder.decode(out.Answer); !error.empty()) {
        out.Error = std::move(error);
        out.TooMany = decoder.tooMany();
        out.Answer = {};
    }
    return out;
}

}  // namespace

namespace {

// One parser per thread, reused across calls: its buffers grow to the largest
// answer read on the thread, so the pages of a listing allocate (and fault
// in) nothing after the first. Calls run on many threads at once, each with
// its own.
struct ThreadParser {
    simdjson::dom::parser parser;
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
    const std::size_t maxRecords = limits.maxRecords;
    DecodeResult out;
    ThreadParser& tp = threadParser();
    simdjson::dom::parser& parser = tp.parser;
    if (parser.capacity() < body.size() || parser.max_depth() != MaxDepth) {
        if (auto err = parser.allocate(body.size(), MaxDepth); err != simdjson::SUCCESS) {
            out.Error = std::string("json: ") + simdjson::error_message(err);
            return out;
        }
    }
    const char* text = readable >= simdjson::SIMDJSON_PADDING ? body.data() : tp.padded(body);
    element root;
    if (auto err = parser.parse(text, body.size(), false).get(root); err != simdjson::SUCCESS) {
        // The parser validates UTF-8 as it goes, so only a refused text can
        // hold invalid bytes, and it is checked only then: they become
        // U+FFFD and the repaired (valid) text is read again.
        if (!utf8::IsValid(body)) {
            const std::string repaired = utf8::ReplaceInvalid(body);
            return DecodeDNSRecords(repaired, limits, 0);
        }
        // Texts the library refuses for its own limits (numbers beyond its
        // range, surrogate escapes) are read again by our own reader, which
        // also gives the final word on every other refusal.
        if (err == simdjson::DEPTH_ERROR || err == simdjson::MEMALLOC || err == simdjson::CAPACITY) {
            out.Error = std::string("json: ") + simdjson::error_message(err);
            return out;
        }
        return decodeWithTree(body, maxRecords);
    }
    if (root.is_null()) return out;
    simdjson::dom::object object;
    if (root.get(object) != simdjson::SUCCESS) {
        out.Error =
            std::string("json: cannot decode ") + std::string(Decoder::typeName(root.type())) + " into DNSRecords";
        return out;
    }
    Decoder decoder;
    decoder.maxRecords = maxRecords;
    for (auto field : object) {
        std::string_view key = field.key;
        if (key == "result") {
            if (!decoder.result(field.value, out.Answer.Records)) {
                out.Error = decoder.error;
                out.TooMany = decoder.tooMany;
                out.Answer = {};
                return out;
            }
        } else if (key == "success") {
            bool b = false;
            if (field.value.get(b) == simdjson::SUCCESS) out.Answer.Success = b;
            else out.Answer.Success.reset();
        } else if (key == "errors") {
            readErrors(field.value, out.Answer.Errors);
        } else if (key == "result_info") {
            readInfo(field.value, out.Answer.Info);
        }
    }
    return out;
}

// The texts come from the server: printed escaped, so a name or a content
// can neither drive the terminal nor start a log line of its own.
std::string RecordLine(const RecordEntry& e) {
    std::string out = "{";
    AppendPrintable(out, e.ID);
    out += ' ';
    AppendPrintable(out, e.Type);
    out += ' ';
    AppendPrintable(out, e.Name);
    out += ' ';
    AppendPrintable(out, e.Content);
    out += e.Proxied ? " true" : " false";
    out += e.Proxiable ? " true " : " false ";
    out += std::to_string(e.TTL);
    out += '}';
    return out;
}

std::string RecordsLine(const DNSRecords& records) {
    std::string out = "{[";
    for (std::size_t i = 0; i < records.Result.size(); ++i) {
        if (i > 0) out += ' ';
        out += RecordLine(records.Result[i]);
    }
    out += "]}";
    return out;
}

namespace {

void quoted(std::string& out, std::string_view s) {
    out += '"';
    static constexpr char hex[] = "0123456789abcdef";
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u == 0x7f) {
            out += "\\x";
            out += hex[u >> 4];
            out += hex[u & 0xF];
        } else if (u == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(s[i + 1]) < 0xA0) {
            // C1 controls (U+0080 to U+009F): some terminals take them as ESC.
            const auto c1 = static_cast<unsigned char>(s[++i]);
            out += "\\u00";
            out += hex[c1 >> 4];
            out += hex[c1 & 0xF];
        } else {
            out += c;
        }
    }
    out += '"';
}

}  // namespace

std::string DeepDump(const DNSRecords& records) {
    // Texts are quoted with control bytes escaped, so an answer cannot move
    // the terminal's cursor or fake lines of the dump.
    std::string out = "(cloudflare.DNSRecords) {\n";
    out += " Result: ([]cloudflare.RecordEntry) (len=" + std::to_string(records.Result.size()) + ") {\n";
    for (std::size_t i = 0; i < records.Result.size(); ++i) {
        const RecordEntry& e = records.Result[i];
        out += "  [" + std::to_string(i) + "] (cloudflare.RecordEntry) {\n";
        auto text = [&](const char* name, const std::string& v) {
            out += "   ";
            out += name;
            out += ": (string) (len=" + std::to_string(v.size()) + ") ";
            quoted(out, v);
            out += ",\n";
        };
        text("ID", e.ID);
        text("Type", e.Type);
        text("Name", e.Name);
        text("Content", e.Content);
        out += std::string("   Proxied: (bool) ") + (e.Proxied ? "true" : "false") + ",\n";
        out += std::string("   Proxiable: (bool) ") + (e.Proxiable ? "true" : "false") + ",\n";
        out += "   TTL: (int64) " + std::to_string(e.TTL) + "\n";
        out += "  },\n";
    }
    out += " }\n}\n";
    return out;
}

}  // namespace cloudflare
