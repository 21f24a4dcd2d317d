// The records decoder on arbitrary bytes: never a crash, and what it accepts
// prints in both of the panel's forms.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "cloudflare/records.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto d = cloudflare::DecodeDNSRecords(text);
    if (!d.ok()) {
        if (d.Error.empty() || !d.Answer.Records.Result.empty())
            __builtin_trap();
        return 0;
    }
    (void)cloudflare::RecordsLine(d.Answer.Records);
    (void)cloudflare::DeepDump(d.Answer.Records);
    // The same text inside an ignored member never changes the verdict on
    // the records (the second reader must agree with the first).
    std::string wrapped = "{\"ignored\": 1e400, \"result\": null, \"x\": [" + std::string(text) + "]}";
    if (!cloudflare::DecodeDNSRecords(wrapped).ok())
        __builtin_trap();
    return 0;
}
