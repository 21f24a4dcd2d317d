// The masked API key shown wherever the key would be printed or displayed.
#pragma once

#include <string>
#include <string_view>

namespace cloudflare {

// One asterisk per character of key (a UTF-8 sequence counts as one
// character, an invalid byte as one); an empty key stays empty.
std::string MaskedKey(std::string_view key);

}  // namespace cloudflare
