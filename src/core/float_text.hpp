// Doubles inside error texts and names: the shortest decimal digits that read
// back to the same value, written positionally (no exponent) and without a
// fractional part when there is none: 1e-5 as "0.00001", 1.0 as "1".
#pragma once

#include <string>

namespace orvex {

std::string float_text(double value);

// The debug form of a double, as state dumps in failure messages print it:
// the same shortest digits, always with a fractional part in positional
// notation (1.0, -0.0, 0.0001, 12345.5) when the magnitude is zero or in
// [1e-4, 1e16), otherwise in exponent form without a plus sign (1e-5, 1.5e16);
// "NaN", "inf", "-inf" for the special values.
std::string debug_float_text(double value);

}  // namespace orvex
