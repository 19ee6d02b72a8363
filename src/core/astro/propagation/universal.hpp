// Two-body propagation with the universal variable: one bracketed Newton
// iteration on the universal form of Kepler's equation serves every conic,
// including the exact parabola that the Lagrange-coefficient propagator hands
// over.
#pragma once

#include <cstddef>
#include <span>

#include "core/astro/own_units.hpp"
#include "core/batch.hpp"
#include "core/error.hpp"
#include "core/linalg.hpp"

namespace orvex {

// Propagates `state` over `dt` (negative: backwards) under `mu`. dt = 0 runs
// the full validation and returns the state unchanged. On an ellipse whole
// revolutions are dropped first, so any span ends on the orbit. A problem
// posed in units far from its own (an extreme mu, radius or speed), or with
// a radius below 2^-8, is solved in its own units, exactly scaled, and
// brought back.
Result<CartesianState> propagate_universal(const CartesianState& state, double dt, double mu);

namespace detail {

// propagate_universal for an arc whose entry decided its units already
// (`units`: its propagation_units of this state, the root of its squared
// norm, and mu), without the straight-flight fallback; `kept_root` receives
// the universal anomaly the final state is formed at, with respect to the
// caller's state and duration (negative backwards; 0 where no solve was
// needed), whole revolutions of an ellipse dropped.
Result<CartesianState> propagate_universal_keeping_root(const CartesianState& state, double dt, double mu,
                                                        const OwnUnits& units, double& kept_root);

}  // namespace detail

// The batch form: replaces states[i] by its state propagated over dts[i]
// under mu, for i in [begin, end), or records the case's error at index i.
// Cases run a few at a time, side by side, for throughput; every value and
// error is bit for bit what propagate_universal gives.
void propagate_universal_in_place(std::span<CartesianState> states, std::span<const double> dts, std::size_t begin,
                                  std::size_t end, double mu, FirstError& errors);

}  // namespace orvex
