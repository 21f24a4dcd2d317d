/*
 * Converts JSON number tokens to doubles and finite doubles back to text. Parse leaves the
 * conversion to std::from_chars and looks at the token's own digits only when that reports a value
 * out of range, as the same error stands for too large and too small. Append writes whole numbers
 * directly as integers and lays out the others itself from the shortest digits std::to_chars
 * gives. The two functions share no state.
 */
#include "cloudflare/json_number.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace cloudflare::jsonnumber {

std::optional<double> Parse(std::string_view token) {
    double value = 0;
    auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (ec == std::errc{} && end == token.data() + token.size()) return value;
    if (ec != std::errc::result_out_of_range) return std::nullopt;
    // Out of range: decide between underflow (reads as zero) and overflow
    // from the decimal exponent of the first significant digit.
    bool negative = token.starts_with('-');
    std::size_t i = negative ? 1 : 0;
    long long position = 0;  // power of ten of the first significant digit, plus one
    bool seenDigit = false;
    bool afterPoint = false;
    for (; i < token.size() && token[i] != 'e' && token[i] != 'E'; ++i) {
        char c = token[i];
        if (c == '.') {
            afterPoint = true;
            continue;
        }
        if (!seenDigit && c == '0') {
            if (afterPoint) --position;
            continue;
        }
        if (!seenDigit) seenDigit = true;
        if (!afterPoint) ++position;
    }
    long long exponent = 0;
    if (i < token.size()) {
        std::string_view e = token.substr(i + 1);
        bool expNegative = e.starts_with('-');
        if (!e.empty() && (e[0] == '-' || e[0] == '+')) e.remove_prefix(1);
        for (char c : e) {
            // Stops growing once it has reached a billion, so an exponent of any length stays far
            // inside a long long.
            if (exponent < 1'000'000'000) exponent = exponent * 10 + (c - '0');
        }
        if (expNegative) exponent = -exponent;
    }
    // For 0.00123e-400 the two zeros after the point make position -2, and the sum of -402 reads
    // as zero; 1e400 gives 1 + 400 and is refused.
    if (!seenDigit || position + exponent <= 0) return negative ? -0.0 : 0.0;
    return std::nullopt;
}

void Append(std::string& out, double v) {
    // Integers below 2^53 in magnitude read and write exactly as integers.
    if (v >= -9007199254740992.0 && v <= 9007199254740992.0 && v == static_cast<double>(static_cast<std::int64_t>(v)) &&
        !(v == 0 && std::signbit(v))) {
        // The range was tested before the cast to int64, which is undefined for a double that does
        // not fit. -0 goes on below, since an integer would lose its sign.
        char digits[24];
        auto r = std::to_chars(digits, digits + sizeof digits, static_cast<std::int64_t>(v));
        out.append(digits, static_cast<std::size_t>(r.ptr - digits));
        return;
    }
    char buffer[64];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::scientific);
    std::string_view sci(buffer, static_cast<std::size_t>(r.ptr - buffer));
    bool negative = sci.starts_with('-');
    if (negative) sci.remove_prefix(1);
    // 1.5e-07 gives the digits 15 and the exponent -7; in 1e+21 the e is at index 1, so there is
    // no point to skip.
    std::size_t e = sci.find('e');
    std::string digits;
    digits += sci[0];
    if (e > 1) digits.append(sci.substr(2, e - 2));  // skip the point
    int exponent = std::atoi(std::string(sci.substr(e + 1)).c_str());
    double magnitude = std::fabs(v);
    if (negative) out += '-';
    if (magnitude != 0 && (magnitude < 1e-6 || magnitude >= 1e21)) {
        out += digits[0];
        if (digits.size() > 1) {
            out += '.';
            out.append(digits, 1);
        }
        out += 'e';
        out += exponent < 0 ? '-' : '+';
        int a = exponent < 0 ? -exponent : exponent;
        // Two digits at least, except that e-07 is written e-7.
        if (a < 10 && exponent > 0) out += '0';
        out += std::to_string(a);
        return;
    }
    auto n = static_cast<int>(digits.size());
    // The point belongs after exponent + 1 digits: the digits 15 with exponent 20 give 15 and 19
    // zeros, with exponent 0 they give 1.5, and with exponent -4 they give 0.00015.
    if (exponent >= n - 1) {
        out += digits;
        out.append(static_cast<std::size_t>(exponent - (n - 1)), '0');
    } else if (exponent >= 0) {
        out.append(digits, 0, static_cast<std::size_t>(exponent + 1));
        out += '.';
        out.append(digits, static_cast<std::size_t>(exponent + 1));
    } else {
        out += "0.";
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out += digits;
    }
}

}  // namespace cloudflare::jsonnumber
