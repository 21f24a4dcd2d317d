// The records decoder on arbitrary bytes: never a crash, a refusal always
// says why and keeps nothing, and what it accepts prints in both of the
// panel's forms. Which texts are JSON at all is checked against the
// re-indenter's reader: put inside an ignored member, a valid UTF-8 text is
// accepted exactly when that reader reads it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "cloudflare/json_tree.hpp"
#include "cloudflare/records.hpp"
#include "cloudflare/utf8.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto d = cloudflare::DecodeDNSRecords(text);
    if (!d.ok()) {
        if (d.Error.empty() || !d.Answer.Records.Result.empty())
            __builtin_trap();
    } else {
        (void)cloudflare::RecordsLine(d.Answer.Records);
        (void)cloudflare::DeepDump(d.Answer.Records);
    }
    if (!cloudflare::utf8::IsValid(text))
        return 0;
    const std::string wrapped = "{\"ignored\": 1e400, \"result\": null, \"x\": [" + std::string(text) + "]}";
    cloudflare::jsontree::Tree tree;
    const bool json =
        cloudflare::jsontree::Read(wrapped, tree, cloudflare::jsontree::Numbers::RawOnly).empty();
    if (cloudflare::DecodeDNSRecords(wrapped).ok() != json)
        __builtin_trap();
    return 0;
}
