// Stumpff functions C(psi) and S(psi) of the universal-variable formulation of
// two-body motion:
//   C(psi) = sum (-psi)^k / (2k + 2)!,  S(psi) = sum (-psi)^k / (2k + 3)!
// A power series is summed for |psi| < 0.5, where the closed forms lose
// accuracy to cancellation; the closed forms are used elsewhere.
#pragma once

#include "core/error.hpp"

namespace orvex {

// C(psi). NonFinite("x") for a non-finite psi, Overflow("stumpff_c") for a
// non-finite result (psi below about -504776).
Result<double> stumpff_c(double psi);

// S(psi). NonFinite("x") for a non-finite psi, Overflow("stumpff_s") for a
// non-finite result.
Result<double> stumpff_s(double psi);

}  // namespace orvex
