// Two-body propagation through classical elements: the mean anomaly (or the
// hyperbolic mean anomaly) advances linearly in time and is converted back to
// a true anomaly and a Cartesian state. Exactly circular or equatorial states
// have no classical elements and are refused. Computed in units of the
// problem's own (its initial radius and mu near 1).
#pragma once

#include "core/error.hpp"
#include "core/linalg.hpp"

namespace orvex {

// Propagates `state` over `dt` (negative: backwards) under `mu`. dt = 0 runs
// the full validation and returns the state unchanged.
Result<CartesianState> propagate_keplerian(const CartesianState& state, double dt, double mu);

}  // namespace orvex
