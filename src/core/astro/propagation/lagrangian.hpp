// Analytic two-body propagation with Lagrange coefficients.
//
// Kepler's equation is solved in anomaly-difference form (elliptic or
// hyperbolic), so no element set is formed and circular or equatorial states
// need no special treatment. An exactly parabolic state (energy exactly zero)
// is handed to the universal-variable propagator, and so are nearly parabolic
// states and the hyperbolic arcs that the Newton iteration from +-1 does not
// reach; the record then holds the universal solution's root. An arc
// posed in units far from its own (an extreme mu, radius or speed), or whose
// mean motion leaves the double range (|a| far from r0), is propagated in
// units of its own, scaled by exact powers of two.
#pragma once

#include <cstddef>
#include <span>

#include "core/astro/propagation/two_body.hpp"
#include "core/error.hpp"
#include "core/linalg.hpp"

namespace orvex {

class FirstError;

// The propagated state together with the intermediate quantities of the
// solution, every field in the caller's units, whatever frame the arc was
// solved in. An arc the universal variable solves keeps its root (as the
// anomaly difference chi / sqrt|a|) and forms no coefficients: their fields
// and final_radius are NaN there.
struct TwoBodyPropagation {
    CartesianState final_state;
    double initial_radius;     // r0
    double final_radius;       // r from the anomaly-difference solution
    double energy;             // v0^2/2 - mu/r0
    double sigma0;             // (R0 . V0)/sqrt(mu)
    double semi_major_axis;    // a; negative for a hyperbola, +inf in the parabolic case
    double scaled_sigma0;      // k = sigma0/sqrt(|a|)
    double radius_complement;  // q = 1 - r0/a
    double delta_anomaly;      // dE (ellipse) or dH (hyperbola)
    double sin_delta;          // sin dE or sinh dH, as the solution formed it (NaN where it formed none)
    double cos_delta;          // cos dE or cosh dH, likewise
    double lagrange_f;
    double lagrange_g;
    double lagrange_f_dot;
    double lagrange_g_dot;
    bool by_universal_variable;  // solved by the universal variable
};

// Propagates `state` over `dt` (negative: backwards) under `mu`. dt = 0 runs
// the full validation and returns the state unchanged. Parabolic states come
// back with semi_major_axis = +inf and every coefficient field zero.
Result<TwoBodyPropagation> two_body_propagation(const CartesianState& state, double dt,
                                                double mu);

// two_body_propagation keeping only the final state.
Result<CartesianState> two_body_final_state(const CartesianState& state, double dt, double mu);

// two_body_final_state writing the final state to `out`, which may be `state`
// itself; `out` is unspecified after a failure.
Status two_body_final_state_to(const CartesianState& state, double dt, double mu, CartesianState& out);

// two_body_final_state_to for rows[i] over durations[i], i in [begin, end),
// each row replaced by its final state; a failing case's error goes to
// `errors` under its index (and its row is unspecified).
void two_body_final_states_in_place(std::span<CartesianState> rows, std::span<const double> durations,
                                    std::size_t begin, std::size_t end, double mu, FirstError& errors);

namespace detail {

// two_body_propagation in the units given, taking none of its own: for
// callers that took the arc's frame already.
Result<TwoBodyPropagation> two_body_propagation_as_given(const CartesianState& state, double dt, double mu);

}  // namespace detail

}  // namespace orvex
