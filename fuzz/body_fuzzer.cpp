// The request body for arbitrary field values: always one valid JSON line,
// and the decoder reads back exactly the values put in (invalid UTF-8 as
// U+FFFD).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "cloudflare/body.hpp"
#include "cloudflare/json.hpp"
#include "cloudflare/records.hpp"
#include "cloudflare/utf8.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 9)
        return 0;
    std::int64_t ttl = 0;
    std::memcpy(&ttl, data, sizeof ttl);
    bool proxied = (data[8] & 1) != 0;
    std::string_view rest(reinterpret_cast<const char*>(data + 9), size - 9);
    // Three values separated by the byte 0xff-0xfe pair (rarely inside one).
    auto cut = [&rest]() {
        std::size_t at = rest.find("\xff\xfe");
        std::string_view part = rest.substr(0, at);
        rest = at == std::string_view::npos ? std::string_view{} : rest.substr(at + 2);
        return std::string(part);
    };
    std::string content = cut(), name = cut(), type = cut();
    std::string body = cloudflare::RequestBody(content, name, type, ttl, proxied);
    if (body.find('\n') != std::string::npos)
        __builtin_trap();
    if (!cloudflare::formatJSON(body).ok())
        __builtin_trap();
    auto d = cloudflare::DecodeDNSRecords("{\"result\": [" + body + "]}");
    if (!d.ok() || d.Answer.Records.Result.size() != 1)
        __builtin_trap();
    const auto& e = d.Answer.Records.Result[0];
    using cloudflare::utf8::ReplaceInvalid;
    if (e.Content != ReplaceInvalid(content) || e.Name != ReplaceInvalid(name) ||
        e.Type != ReplaceInvalid(type) || e.TTL != ttl || e.Proxied != proxied) {
        __builtin_trap();
    }
    return 0;
}
