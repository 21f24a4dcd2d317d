#include "cloudflare/records.hpp"

#include "cloudflare/printable.hpp"

namespace cloudflare {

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
