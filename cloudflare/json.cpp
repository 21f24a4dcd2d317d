#include "cloudflare/json.hpp"

namespace cloudflare {

Formatted formatJSON(std::string_view) { return Formatted{{}, "formatJSON: not built yet"}; }

void AppendJSONString(std::string& out, std::string_view s) { out.append(s); }

}  // namespace cloudflare
