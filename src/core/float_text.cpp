#include "core/float_text.hpp"

#include <charconv>
#include <cmath>

namespace orvex {

std::string float_text(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0.0 ? "inf" : "-inf";
    // The shortest round-trip digits come from the scientific form
    // ("d.ddde+XX"); they are then laid out positionally. (The fixed form of
    // to_chars would print every digit of the exact value, 1e300 included.)
    char buffer[32];
    const char* end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
    const char* p = buffer;
    std::string out;
    if (*p == '-') {
        out += '-';
        ++p;
    }
    std::string digits;
    for (; p < end && *p != 'e'; ++p) {
        if (*p != '.') digits += *p;
    }
    // The exponent: the power of ten of the first digit.
    int exponent = 0;
    const char* e = p + 1;
    if (e < end && *e == '+') ++e;
    std::from_chars(e, end, exponent);
    const int integer_digits = exponent + 1;
    if (integer_digits <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-integer_digits), '0');
        out += digits;
    } else if (static_cast<std::size_t>(integer_digits) >= digits.size()) {
        out += digits;
        out.append(static_cast<std::size_t>(integer_digits) - digits.size(), '0');
    } else {
        out += digits.substr(0, static_cast<std::size_t>(integer_digits));
        out += '.';
        out += digits.substr(static_cast<std::size_t>(integer_digits));
    }
    return out;
}

}  // namespace orvex
