// Numbers of the re-indenting: read from the raw token as a 64-bit float and
// written in the shortest form that reads back to the same value.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cloudflare::jsonnumber {

// token must already match the JSON number grammar. None when the value is
// beyond the range of a double; values too small for one read as (signed) 0.
std::optional<double> Parse(std::string_view token);

// Plain decimal when 1e-6 <= |v| < 1e21 or v is zero (so -0 stays "-0"),
// else exponent form with the shortest digits: 1e+21, 1.5e-7, 1e-10.
// v must be finite.
void Append(std::string& out, double v);

}  // namespace cloudflare::jsonnumber
