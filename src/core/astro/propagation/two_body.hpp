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

// A straight flight: gravity moves the velocity by less than 2^-STRAIGHT_BITS
// of its own size over the whole arc, and the final state is R0 + V0 dt and
// V0 to within the rounding of its inputs (the position then moves by less
// than that part of |V0 dt|). Such a flight is propagated as its line, before
// any solve: at these speeds (from about 2^30 times the circular one) the
// universal anomaly is about sqrt(mu / v^2 r0) of the conic's own scale, and
// the powers of it that Kepler's equation sums span more than the doubles
// hold: solved, the flight could come back on a root of round-off.
//
// Over any arc of a conic the velocity moves by at most 2 mu / h, the
// diameter of the hodograph (the circle the velocity runs on, of radius
// mu / h), and flown outwards from r0, by at most pi mu / (2 r0 v_inf):
// there r^2 >= r0^2 + (v_inf t)^2. Both are taken with the rounding of the
// angle between R0 and V0; a flight aimed at the centre to within it has
// neither, and is solved.
inline constexpr int STRAIGHT_BITS = 60;

// The cheap test of the fast paths, from the squared speed vv and mu / r0
// as the propagation forms them: only where mu / r0 lies below
// 2^-(STRAIGHT_BITS - 1) of vv (a quarter of the gravity that the full test
// ever passes, so that rounding, or a square beyond the doubles, never
// keeps a straight flight from its test) can the flight be straight.
inline bool may_fly_straight(double mu_over_r0, double vv) {
    return mu_over_r0 <= 0x1p-59 * vv;
}

// The full test on valid inputs with dt != 0, in any units (exactly the same
// verdict in units scaled by powers of two): the flight's state where it is
// straight, or Overflow(propagation) where its line leaves the doubles; none
// where it is not straight, or the inputs are not valid.
std::optional<Result<CartesianState>> straight_flight(const CartesianState& state, double dt, double mu,
                                                      const char* propagation);

// The same test where only the verdict is asked for: the flight's state
// where it is straight and its line lies within the doubles.
inline std::optional<CartesianState> straight_flight(const CartesianState& state, double dt, double mu) {
    const std::optional<Result<CartesianState>> straight = straight_flight(state, dt, mu, "");
    if (!(straight && straight->ok())) return std::nullopt;
    return straight->value();
}

// Both tests, for an entry that has not formed r0 and the speed.
inline std::optional<Result<CartesianState>> straight_first(const CartesianState& state, double dt, double mu,
                                                            const char* propagation) {
    const double vv = (state[3] * state[3] + state[4] * state[4]) + state[5] * state[5];
    if (!may_fly_straight(mu / std::sqrt(radius_squared(state)), vv)) return std::nullopt;
    return straight_flight(state, dt, mu, propagation);
}

// A propagation's failure as the caller sees it: on valid inputs the solve
// was refused, whatever part of it failed (a quantity that left the doubles,
// a series out of range, an iteration that did not settle), and the error
// names the propagation: ConvergenceError for an iteration, OverflowError
// for anything else, SingularGeometryError for a flight that ends in the
// centre. Invalid inputs keep their own error.
CoreError refusal(const CartesianState& state, double dt, double mu, CoreError error, const char* propagation);

}  // namespace orvex::detail
