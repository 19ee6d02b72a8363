// Doubles inside error texts and names: the shortest decimal digits that read
// back to the same value, written positionally (no exponent) and without a
// fractional part when there is none: 1e-5 as "0.00001", 1.0 as "1".
#pragma once

#include <string>

namespace orvex {

std::string float_text(double value);

}  // namespace orvex
