#include "core/float_text.hpp"

#include <charconv>
#include <cmath>

namespace orvex {

namespace {

// The shortest round-trip digits of a finite value, from the scientific form
// of to_chars ("d.ddde+XX"): the sign, the digits without the point, and the
// power of ten of the first digit. (The fixed form of to_chars would print
// every digit of the exact value, 1e300 included.)
struct ShortestDigits {
    bool negative = false;
    std::string digits;
    int exponent = 0;
};

ShortestDigits shortest_digits(double value) {
    char buffer[32];
    const char* end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
    const char* p = buffer;
    ShortestDigits out;
    if (*p == '-') {
        out.negative = true;
        ++p;
    }
    for (; p < end && *p != 'e'; ++p) {
        if (*p != '.') out.digits += *p;
    }
    const char* e = p + 1;
    if (e < end && *e == '+') ++e;
    std::from_chars(e, end, out.exponent);
    return out;
}

}  // namespace

std::string float_text(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0.0 ? "inf" : "-inf";
    const ShortestDigits shortest = shortest_digits(value);
    const std::string& digits = shortest.digits;
    std::string out = shortest.negative ? "-" : "";
    const int integer_digits = shortest.exponent + 1;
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

std::string debug_float_text(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0.0 ? "inf" : "-inf";
    const double magnitude = std::fabs(value);
    if (magnitude != 0.0 && (magnitude < 1e-4 || magnitude >= 1e16)) {
        const ShortestDigits shortest = shortest_digits(value);
        std::string out = shortest.negative ? "-" : "";
        out += shortest.digits[0];
        if (shortest.digits.size() > 1) {
            out += '.';
            out.append(shortest.digits, 1);
        }
        out += 'e';
        out += std::to_string(shortest.exponent);
        return out;
    }
    std::string out = float_text(value);
    if (out.find('.') == std::string::npos) out += ".0";
    return out;
}

}  // namespace orvex
