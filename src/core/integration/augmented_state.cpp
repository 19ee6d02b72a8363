#include "augmented_state.hpp"

#include <charconv>
#include <cmath>

namespace orvex {

std::string debug_float_text(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0.0 ? "inf" : "-inf";
    // The shortest round-trip digits: positional inside the range (where the
    // fixed form has no padding zeros worth avoiding), else scientific
    // ("d.ddde-XX") with the exponent rewritten without a plus sign or
    // leading zeros.
    char buffer[32];
    const double magnitude = std::fabs(value);
    if (magnitude == 0.0 || (magnitude >= 1e-4 && magnitude < 1e16)) {
        const char* end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed).ptr;
        std::string out(static_cast<const char*>(buffer), end);
        if (out.find('.') == std::string::npos) out += ".0";
        return out;
    }
    const char* end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
    const char* digits_end = buffer;
    while (*digits_end != 'e') ++digits_end;
    int exponent = 0;
    std::from_chars(digits_end + 1 + (digits_end[1] == '+'), end, exponent);
    return std::string(static_cast<const char*>(buffer), digits_end) + 'e' + std::to_string(exponent);
}

}  // namespace orvex
