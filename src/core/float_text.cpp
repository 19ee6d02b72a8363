/*
 * Writes a finite double positionally from its shortest round-trip digits and decimal exponent,
 * placing the point by padding zeros before or after the digits; NaN and the infinities get fixed
 * words.
 */
#include "core/float_text.hpp"

#include <charconv>
#include <cmath>

namespace orvex {

std::string float_text(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0.0 ? "inf" : "-inf";
    std::string digits;
    int exponent = 0;
    std::string out = shortest_digits(value, digits, exponent) ? "-" : "";
    const int integer_digits = exponent + 1;
    // Example: 0.05 gives digits "5" and exponent -2, so integer_digits is -1 and the result is
    // "0.05".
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
