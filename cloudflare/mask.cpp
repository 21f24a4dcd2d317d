/*
 * Steps through key one UTF-8 sequence at a time; a zero length would loop forever.
 */
#include "cloudflare/mask.hpp"

#include "cloudflare/utf8.hpp"

namespace cloudflare {

std::string MaskedKey(std::string_view key) {
    std::string out;
    for (std::size_t i = 0; i < key.size();) {
        i += utf8::SequenceLength(key, i);
        out += '*';
    }
    return out;
}

}  // namespace cloudflare
