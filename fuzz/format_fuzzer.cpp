// formatJSON on arbitrary bytes: never a crash; what it writes reads back to
// the same text; and whatever the JSON library accepts, it accepts too. The
// display form is formatJSON's text when that fits, else a cut of at most
// the limit plus its last line.
#include <simdjson.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "cloudflare/json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto f = cloudflare::formatJSON(text);
    if (!f.ok()) {
        if (!f.Text.empty() || f.Error.empty())
            __builtin_trap();
        // Valid UTF-8 the library reads within its default depth must be ours too.
        if (simdjson::validate_utf8(text.data(), text.size())) {
            simdjson::dom::parser parser;
            simdjson::dom::element root;
            if (parser.parse(text.data(), text.size()).get(root) == simdjson::SUCCESS)
                __builtin_trap();
        }
        return 0;
    }
    // A small limit, so inputs of a few KB reach the cut.
    constexpr std::size_t limit = 4096;
    const std::string shown = cloudflare::FormatForDisplay(text, limit);
    if (f.Text.size() <= limit
            ? shown != f.Text
            : (shown.size() > limit + 64 || !f.Text.starts_with(shown.substr(0, shown.rfind('\n')))))
        __builtin_trap();
    auto again = cloudflare::formatJSON(f.Text);
    if (!again.ok() || again.Text != f.Text)
        __builtin_trap();
    return 0;
}
