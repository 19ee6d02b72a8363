// What the analytic two-body propagators share: the validation of their
// inputs, the limits of the anomaly-difference forms, and the frame an arc
// is computed in.
#pragma once

#include <cmath>
#include <optional>

#include "core/astro/own_units.hpp"
#include "core/error.hpp"
#include "core/linalg.hpp"

namespace orvex::detail {

// The validation shared by the analytic propagators: finite state, time and
// mu, mu > 0, non-zero position. Returns the squared position norm.
Result<double> validate_propagation_inputs(const CartesianState& state, double dt, double mu);

// Its tests alone, inline, given the squared position norm: the full check,
// which builds the error, need run only when they fail.
inline bool propagation_inputs_pass(const CartesianState& state, double dt, double mu, double rr) {
    return all_finite(state) && std::isfinite(dt) && std::isfinite(mu) && mu > 0.0 && rr != 0.0;
}

// Within this of the parabola (|r0 / a| below it) the anomaly-difference
// forms lose about log2(|a| / r0) bits, and their gradients twice that: the
// propagation is the universal variable's there, and the transition matrix
// is formed from the end states.
inline constexpr double NEARLY_PARABOLIC = 0.0009765625;  // 2^-10
inline bool nearly_parabolic(double r0, double a) { return std::fabs(r0 / a) < NEARLY_PARABOLIC; }

// Closer to the centre than this part of a, an ellipse sweeps its anomaly
// difference as x - q sin x and k (1 - cos x) cancelling down to the mean
// anomaly, about a / r0 times smaller: the elliptic forms lose about
// log2(a / r0) bits, and their gradients more. Such an ellipse is propagated
// as a nearly parabolic one.
inline constexpr double ECCENTRIC_START = 0.03125;  // 2^-5
inline bool eccentric_start(double r0, double a) { return a > 0.0 && r0 < a * ECCENTRIC_START; }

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
// caller's (the position's scale or mu far from 1: see propagation_units) are
// brought near the arc's own; where the mean motion then leaves the double
// range (|a| far from r0), lengths go on to about the geometric mean of r0
// and |a|, and times with them, so that r0, |a| and mu all lie near 1.
// Scaling by powers of two is exact: it is the same arc.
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
// The same for a caller that formed r0 = sqrt(radius_squared(state)) and the
// arc's propagation_units already.
bool arc_frame(const CartesianState& state, double dt, double mu, double r0, OwnUnits units, ArcFrame& frame);

// A flight that gravity bends by less than 2^-60 of its own scale (mu so
// small beside the speed and the closest approach, some 1e-250 of v^2 r0,
// that the orbit is its straight line to the doubles), whose solve can leave
// the doubles where its answer does not: the universal anomaly and its
// powers then span more than the doubles hold. The true orbit comes no
// nearer the centre than its periapsis rp, where the pull is mu / rp^2 at
// most, so over |dt| it moves the velocity by mu |dt| / rp^2 and the position
// by mu dt^2 / (2 rp^2) at most. Where those stay within 2^-60 of |V0| and of
// rp, R0 + V0 dt and V0 are the final state to within a rounding; none
// where they do not, or the inputs are not valid.
std::optional<CartesianState> straight_flight(const CartesianState& state, double dt, double mu);

// A propagation's result, or where it failed on such a flight, the flight's.
inline Result<CartesianState> straight_flight_or(const CartesianState& state, double dt, double mu,
                                                 Result<CartesianState> result) {
    if (result.ok()) return result;
    if (const std::optional<CartesianState> straight = straight_flight(state, dt, mu)) return *straight;
    return result;
}

}  // namespace orvex::detail
