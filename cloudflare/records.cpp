#include "cloudflare/records.hpp"

#include <simdjson.h>

#include "cloudflare/utf8.hpp"

namespace cloudflare {
namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

struct Decoder {
    std::string error;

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
            if (!ok) return false;
        }
        return true;
    }

    bool result(element value, DNSRecords& records) {
        records.Result.clear();
        if (value.is_null()) return true;
        simdjson::dom::array array;
        if (value.get(array) != simdjson::SUCCESS) return fail("result", "list", value);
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

void readErrors(element value, std::vector<APIError>& errors) {
    errors.clear();
    simdjson::dom::array array;
    if (value.get(array) != simdjson::SUCCESS) return;
    for (auto item : array) {
        simdjson::dom::object object;
        if (item.get(object) != simdjson::SUCCESS) continue;
        APIError e;
        e.Code = lenientInt(object, "code");
        std::string_view message;
        if (object["message"].get(message) == simdjson::SUCCESS) e.Message.assign(message);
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

}  // namespace

DecodeResult DecodeDNSRecords(std::string_view body) {
    DecodeResult out;
    std::string repaired;
    if (!utf8::IsValid(body)) {
        repaired = utf8::ReplaceInvalid(body);
        body = repaired;
    }
    // One parser per call: calls run on many threads at once.
    simdjson::dom::parser parser;
    if (auto err = parser.allocate(body.size(), MaxDepth); err != simdjson::SUCCESS) {
        out.Error = std::string("json: ") + simdjson::error_message(err);
        return out;
    }
    element root;
    if (auto err = parser.parse(body.data(), body.size(), true).get(root); err != simdjson::SUCCESS) {
        out.Error = std::string("json: ") + simdjson::error_message(err);
        return out;
    }
    if (root.is_null()) return out;
    simdjson::dom::object object;
    if (root.get(object) != simdjson::SUCCESS) {
        out.Error = std::string("json: cannot decode ") + std::string(Decoder::typeName(root.type())) +
                    " into DNSRecords";
        return out;
    }
    Decoder decoder;
    for (auto field : object) {
        std::string_view key = field.key;
        if (key == "result") {
            if (!decoder.result(field.value, out.Answer.Records)) {
                out.Error = decoder.error;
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

std::string RecordLine(const RecordEntry& e) {
    std::string out = "{";
    out += e.ID;
    out += ' ';
    out += e.Type;
    out += ' ';
    out += e.Name;
    out += ' ';
    out += e.Content;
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
    for (char c : s) {
        auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u == 0x7f) {
            static constexpr char hex[] = "0123456789abcdef";
            out += "\\x";
            out += hex[u >> 4];
            out += hex[u & 0xF];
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
