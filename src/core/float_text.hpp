// Doubles inside error texts and names: the shortest decimal digits that read
// back to the same value, written positionally (no exponent) and without a
// fractional part when there is none: 1e-5 as "0.00001", 1.0 as "1".
#pragma once

#include <charconv>
#include <string>

namespace orvex {

// The shortest round-trip decimal digits of a finite value, without sign or
// point, and the power of ten of the first digit: 1250.0 gives "125" and 3.
// Returns whether the value is negative.
inline bool shortest_digits(double value, std::string& digits, int& exponent) {
    // They come from the scientific form ("d.ddde+XX"); the fixed form of
    // to_chars would print every digit of the exact value, 1e300 included.
    char buffer[32];
    const char* end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
    const char* p = buffer;
    const bool negative = *p == '-';
    if (negative) ++p;
    digits.clear();
    for (; p < end && *p != 'e'; ++p) {
        if (*p != '.') digits += *p;
    }
    exponent = 0;
    const char* e = p + 1;
    if (e < end && *e == '+') ++e;
    std::from_chars(e, end, exponent);
    return negative;
}

std::string float_text(double value);

}  // namespace orvex
