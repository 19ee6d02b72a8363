// Analytic two-body propagation with Lagrange coefficients.
//
// Kepler's equation is solved in anomaly-difference form (elliptic or
// hyperbolic), so no element set is formed and circular or equatorial states
// need no special treatment. An exactly parabolic state (energy exactly zero)
// is handed to the universal-variable propagator, and so are nearly parabolic
// states and the hyperbolic arcs that the Newton iteration from +-1 does not
// reach; the record then holds the universal solution's coefficients. An arc
// posed in units far from its own (an extreme mu, radius or speed), or whose
// mean motion leaves the double range (|a| far from r0), is propagated in
// units of its own, scaled by exact powers of two.
#pragma once

#include <cstddef>
#include <span>

#include <cmath>

#include "core/astro/own_units.hpp"
#include "core/error.hpp"
#include "core/linalg.hpp"

namespace orvex {

class FirstError;

// The propagated state together with the intermediate quantities of the
// solution; the Lagrangian state-transition matrix is built from all of them.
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
    double lagrange_f;
    double lagrange_g;
    double lagrange_f_dot;
    double lagrange_g_dot;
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

// Within this of the parabola (|r0 / a| below it) the anomaly-difference
// forms lose about log2(|a| / r0) bits, and their gradients twice that: the
// propagation is the universal variable's there, and the transition matrix
// is formed from the end states.
inline constexpr double NEARLY_PARABOLIC = 0.0009765625;  // 2^-10
inline bool nearly_parabolic(double r0, double a) { return std::fabs(r0 / a) < NEARLY_PARABOLIC; }

// Whether the mean motion can be formed: the cube of a and mu / a^3 (the
// squared mean motion, negated on a hyperbola, left in `signed_n_squared`)
// are normal doubles. Beyond |a| of about 5.6e102, below about 3e-103, or
// for an extreme mu, they are not: the mean motion would come out zero,
// infinite or without its digits. A non-finite energy counts as in range (it
// keeps its own error).
inline bool mean_motion_in_range(double energy, double a, double mu, double& signed_n_squared) {
    const double cube = a * (a * a);
    signed_n_squared = mu / cube;
    return !std::isfinite(energy) || (std::isnormal(cube) && std::isnormal(signed_n_squared));
}

// The units an arc is computed in, and the arc in them. Units far from the
// caller's (r0 or mu far from 1) are brought near the arc's own; where the
// mean motion then leaves the double range (|a| far from r0), lengths go on
// to about the geometric mean of r0 and |a|, and times with them, so that
// r0, |a| and mu all lie near 1. Scaling by powers of two is exact: it is
// the same arc.
struct ArcFrame {
    OwnUnits units;
    CartesianState state;
    double dt;
    double mu;
};

// The frame of the arc (valid inputs, dt != 0); false when it is computed as
// it stands: in the caller's units, or in none where scaled inputs would
// leave the normal doubles.
bool arc_frame(const CartesianState& state, double dt, double mu, ArcFrame& frame);

// two_body_propagation in the units given, taking none of its own: for
// callers that took the arc's frame already.
Result<TwoBodyPropagation> two_body_propagation_as_given(const CartesianState& state, double dt, double mu);

// The validation shared by the analytic propagators: finite state, time and
// mu, mu > 0, non-zero position. Returns the squared position norm.
Result<double> validate_propagation_inputs(const CartesianState& state, double dt, double mu);

// Its tests alone, inline, given the squared position norm: the full check,
// which builds the error, need run only when they fail.
inline bool propagation_inputs_pass(const CartesianState& state, double dt, double mu, double rr) {
    return all_finite(state) && std::isfinite(dt) && std::isfinite(mu) && mu > 0.0 && rr != 0.0;
}

}  // namespace detail

}  // namespace orvex
