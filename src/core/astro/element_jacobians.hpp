// Exact Jacobians of the two conversions between Cartesian states and modified
// equinoctial elements, by forward-mode differentiation over Dual6 numbers.
// Element (i, j) of the row-major result is d(output i)/d(input j). Both
// compute in units of the problem's own where the caller's are far from them.
#pragma once

#include "core/astro/elements.hpp"
#include "core/error.hpp"
#include "core/linalg.hpp"

namespace orvex {

// Rows p, f, g, h, k, L; columns x, y, z, vx, vy, vz.
Result<Matrix6x6> cartesian_to_modified_equinoctial_jacobian(const CartesianState& state, double mu,
                                                              bool retrograde);

// Rows x, y, z, vx, vy, vz; columns p, f, g, h, k, L.
Result<Matrix6x6> modified_equinoctial_to_cartesian_jacobian(const ModifiedEquinoctialElements& elements,
                                                              double mu, bool retrograde);

}  // namespace orvex
