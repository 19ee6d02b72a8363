// Two-body propagation with the universal variable: one bracketed Newton
// iteration on the universal form of Kepler's equation serves every conic,
// including the exact parabola that the Lagrange-coefficient propagator hands
// over.
#pragma once

#include "core/error.hpp"
#include "core/linalg.hpp"

namespace orvex {

// Propagates `state` over `dt` (negative: backwards) under `mu`. dt = 0 runs
// the full validation and returns the state unchanged. On an ellipse whole
// revolutions are dropped first, so any span ends on the orbit.
Result<CartesianState> propagate_universal(const CartesianState& state, double dt, double mu);

}  // namespace orvex
