#include "core/astro/propagation/lagrangian.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "core/astro/kepler_equation.hpp"
#include "core/astro/propagation/iteration_limits.hpp"
#include "core/astro/propagation/universal.hpp"
#include "core/astro/two_body_kernels.hpp"
#include "core/batch.hpp"
#include "core/constants.hpp"

namespace orvex {

namespace {

using constants::TWO_PI;
constexpr double STEP_TOLERANCE = detail::PROPAGATION_STEP_TOLERANCE;
constexpr int MAX_EVALUATIONS = detail::PROPAGATION_MAX_EVALUATIONS;
constexpr double HYPERBOLIC_ITERATE_LIMIT = 50.0;
// How much the anomaly equation of a hyperbola flown inbound may cancel at
// its root before the arc goes to the universal variable.
constexpr double INBOUND_CANCELLATION = 16.0;
// Near the parabola (|a| far beyond r0) and over a short anomaly, the
// hyperbolic equation cancels q sinh dH against dH, and f = 1 - (a / r0)
// (1 - cosh dH) carries the rounding of cosh dH times |a| / r0: the root and
// the coefficients lose about log2(|a| / r0) bits where the arc itself is well
// conditioned. Where the equation cancels by more than this, and the
// coefficients' term (a / r0) (cosh dH - 1) is neither zero (cosh dH rounds to
// 1: nothing is lost) nor beyond NEAR_PARABOLIC_TERM (a longer arc, as
// sensitive to its inputs as that loss), the root and the coefficients are
// taken again in forms free of that cancellation.
constexpr double NEAR_PARABOLIC_CANCELLATION = 32.0;
constexpr double NEAR_PARABOLIC_TERM = 32.0;

// What both branches hand to the common end.
struct Conic {
    double k;          // sigma0 / sqrt(|a|)
    double q;          // 1 - r0/a
    double delta;      // dE or dH
    double sin_delta;  // sin dE or sinh dH
    double cos_delta;  // cos dE or cosh dH
    double one_minus_cos;  // 1 - cos_delta, for Gdot
    double r;
    double f;
    double g;
    double mu_abs_a;  // mu |a|, for Fdot
};

// The common end of both branches, from the solved anomaly difference x and
// its sine and cosine (hyperbolic ones on a hyperbola); abs_a = |a| is a or
// its exact negation, so the forms hold for either conic.
inline void conic_at(Conic& out, double x, double sin_x, double cos_x, double mu, double a, double abs_a,
                     double r0, double sigma0, double sqrt_abs_a, double k, double q) {
    out.k = k;
    out.q = q;
    out.delta = x;
    out.sin_delta = sin_x;
    out.cos_delta = cos_x;
    out.one_minus_cos = 1.0 - cos_x;
    out.r = (a + (r0 - a) * cos_x) + (sigma0 * sqrt_abs_a) * sin_x;
    out.f = 1.0 - (a / r0) * (1.0 - cos_x);
    out.g = (r0 * std::sqrt(abs_a / mu)) * sin_x + ((sigma0 * a) / std::sqrt(mu)) * (1.0 - cos_x);
    out.mu_abs_a = mu * abs_a;
}

// The elliptic anomaly-difference equation f(x) = (x - dM) + k (1 - cos x) - q sin x = 0
// by Newton's method inside a bisection bracket. With k = e sin E0 and
// q = e cos E0, f'(x) = 1 - e cos(E0 + x) = r / a > 0, and the periodic part
// k (1 - cos x) - q sin x = e (sin E0 - sin(E0 + x)) lies within +-2e, so the
// one root lies in [dM - 2e, dM + 2e].
[[gnu::noinline]] Result<double> solve_elliptic_bracketed(double dm, double k, double q) {
    const double reach = 2.0 * (std::fabs(k) + std::fabs(q));
    double lo = dm - reach;
    double hi = dm + reach;
    double x = dm;
    for (int evaluation = 0; evaluation < MAX_EVALUATIONS; ++evaluation) {
        const double sx = std::sin(x);
        const double cx = std::cos(x);
        const double f = kernel::elliptic_difference(x, sx, cx, dm, k, q);
        if (f == 0.0) return x;
        const double next = kernel::bracketed_step(x, f, kernel::elliptic_difference_slope(sx, cx, k, q), lo, hi);
        // Converged by the step test, or the bracket has closed down to
        // neighbouring doubles around the root.
        if (kernel::step_settled(next - x, next, STEP_TOLERANCE, 1.0) || !(next > lo && next < hi)) {
            return next;
        }
        x = next;
    }
    return CoreError::not_converged("propagate_lagrangian", MAX_EVALUATIONS);
}

// The elliptic solve up to its Newton iteration: the mean-anomaly difference
// reduced to one revolution, and the series start.
struct EllipticStart {
    double dm;
    double sqrt_abs_a;
    double k;
    double q;
    double x;
};

[[gnu::always_inline]] inline Status start_elliptic(EllipticStart& start, double dt, double n, double a, double r0,
                                                    double sigma0) {
    const double s = std::sin(dt * n);
    const double c = std::cos(dt * n);
    // The mean anomaly swept, reduced to one revolution: forwards in
    // [0, 2 pi); backwards, within the half turn behind, as the negative
    // difference itself. Taken forwards, a short arc backwards would sweep
    // nearly a whole turn, and its anomaly would carry the rounding of 2 pi
    // in place of its own.
    double dm = std::atan2(s, c);
    if (dm < 0.0 && dt > 0.0) dm = dm + TWO_PI;

    const double sqrt_abs_a = std::sqrt(a);
    const double k = sigma0 / sqrt_abs_a;
    const double q = 1.0 - r0 / a;

    // Third-order series solution of x = dM + g(x), g(x) = q sin x - k (1 - cos x),
    // expanded at dM: d = g(dM), w = g'(dM).
    const double p = q * s + k * c;
    const double d = p - k;
    const double w = q * c - k * s;
    double x = ((dm + d) + w * d) + (0.5 * d) * (2.0 * (w * w) - p * d);

    // Every later iterate is finite and the other inputs do not change, so
    // the input check can only fail on the first evaluation.
    ORVEX_CHECK(detail::check_difference_kepler_inputs(x, sigma0, sqrt_abs_a, a, r0));
    start = {dm, sqrt_abs_a, k, q, x};
    return ok_status();
}

[[gnu::always_inline]] inline Status finish_elliptic(Conic& out, const EllipticStart& start, double mu, double a,
                                                     double r0, double sigma0) {
    const double dm = start.dm, sqrt_abs_a = start.sqrt_abs_a, k = start.k, q = start.q;
    double x = start.x;
    bool converged = false;
    double sx = 0.0, cx = 0.0;
    bool unmoved = false;  // the last step left x as it was: sx and cx are its own
    for (int evaluation = 0; evaluation < MAX_EVALUATIONS; ++evaluation) {
        sx = std::sin(x);
        cx = std::cos(x);
        const double f = kernel::elliptic_difference(x, sx, cx, dm, k, q);
        if (!std::isfinite(f)) return CoreError::overflow("elliptic_difference_residual");
        const double fp = kernel::elliptic_difference_slope(sx, cx, k, q);
        if (!std::isfinite(fp)) return CoreError::overflow("elliptic_difference_derivative");
        const double step = f / fp;
        const double next = x - step;
        if (!std::isfinite(next)) break;
        unmoved = same_bits(next, x);
        x = next;
        if (kernel::step_settled(step, next, STEP_TOLERANCE, 1.0)) {
            converged = true;
            break;
        }
    }
    // Plain Newton runs away on very eccentric orbits (it jumps between far
    // revolutions) and, where the end point lies near periapsis, can hop
    // between two neighbouring doubles of the root forever. The equation has
    // exactly one root, so solve it again inside a bracket.
    if (!converged) {
        ORVEX_TRY(x, solve_elliptic_bracketed(dm, k, q));
        unmoved = false;
    }
    // The final step of a converged iteration is mostly below half a unit in
    // the last place: x is then the very double the last sine and cosine were
    // taken at.
    if (!unmoved) {
        sx = std::sin(x);
        cx = std::cos(x);
    }
    conic_at(out, x, sx, cx, mu, a, a, r0, sigma0, sqrt_abs_a, k, q);
    return ok_status();
}

// The Newton iteration on the hyperbolic anomaly difference, from +-1. It
// may end without converging (`converged` then false, `out` untouched): from
// +-1 the first step of a long arc can land beyond the useful range, and
// halving back towards zero, where the steps are longer still, never recovers.
[[gnu::always_inline]] inline Status solve_hyperbolic(Conic& out, bool& converged, double dt, double n, double mu,
                                                      double a, double r0, double sigma0) {
    // A mean anomaly beyond the doubles goes to the universal variable too.
    converged = false;
    const double dn = dt * n;
    if (!std::isfinite(dn)) return ok_status();

    const double sqrt_abs_a = std::sqrt(-a);
    const double q = 1.0 - r0 / a;
    const double k = sigma0 / sqrt_abs_a;

    double x = dt > 0.0 ? 1.0 : -1.0;
    // Every later iterate is finite (a step that is not halves the current
    // one), so the input check can only fail on the first evaluation.
    ORVEX_CHECK(detail::check_difference_kepler_inputs(x, sigma0, sqrt_abs_a, a, r0));
    double shx = 0.0, chx = 0.0;
    bool unmoved = false;  // as in the elliptic iteration
    for (int evaluation = 0; evaluation < MAX_EVALUATIONS; ++evaluation) {
        shx = std::sinh(x);
        chx = std::cosh(x);
        const double f = kernel::hyperbolic_difference(x, shx, chx, dn, k, q);
        if (!std::isfinite(f)) return CoreError::overflow("hyperbolic_difference_residual");
        const double fp = kernel::hyperbolic_difference_slope(shx, chx, k, q);
        if (!std::isfinite(fp)) return CoreError::overflow("hyperbolic_difference_derivative");
        const double step = f / fp;
        const double next = x - step;
        // A step that leaves the useful range halves the current iterate instead.
        if (!std::isfinite(next) || std::fabs(next) > HYPERBOLIC_ITERATE_LIMIT) {
            x = x * 0.5;
            continue;
        }
        unmoved = same_bits(next, x);
        x = next;
        if (kernel::step_settled(step, next, STEP_TOLERANCE, 1.0)) {
            converged = true;
            break;
        }
    }
    if (!converged) return ok_status();
    if (!unmoved) {
        shx = std::sinh(x);
        chx = std::cosh(x);
    }
    conic_at(out, x, shx, chx, mu, a, -a, r0, sigma0, sqrt_abs_a, k, q);
    return ok_status();
}

// The hyperbolic solution `conic` of a converged iteration, taken again where
// it flies close to the parabola over a short anomaly (see
// NEAR_PARABOLIC_CANCELLATION): with e1 = -r0 / a, the equation as
// e1 sinh x + (sinh x - x) + k (cosh x - 1) = dN, and the coefficients with
// cosh x - 1 = sinh^2 x / (cosh x + 1) and r = r0 + (r0 - a) (cosh x - 1) +
// sigma0 sqrt|a| sinh x. Newton's method from the iteration's root, to a step
// relative to the root itself.
[[gnu::noinline]] void refine_near_parabolic(Conic& conic, double dn, double mu, double a, double r0,
                                             double sigma0) {
    const double e1 = -r0 / a;
    const double k = conic.k;
    double x = conic.delta, shx = conic.sin_delta, chx = conic.cos_delta;
    for (int evaluation = 0; evaluation < 4; ++evaluation) {
        const double cm1 = (shx * shx) / (chx + 1.0);
        const double f = kernel::near_parabolic_difference(x, shx, cm1, dn, k, e1);
        const double fp = kernel::near_parabolic_difference_slope(shx, chx, cm1, k, e1);
        const double step = f / fp;
        const double next = x - step;
        if (!std::isfinite(next)) break;
        x = next;
        shx = std::sinh(x);
        chx = std::cosh(x);
        if (kernel::step_settled(step, x, STEP_TOLERANCE, 0.0)) break;
    }
    const double cm1 = (shx * shx) / (chx + 1.0);
    const double sqrt_abs_a = std::sqrt(-a);
    conic.delta = x;
    conic.sin_delta = shx;
    conic.cos_delta = chx;
    conic.one_minus_cos = -cm1;
    conic.r = (r0 + (r0 - a) * cm1) + (sigma0 * sqrt_abs_a) * shx;
    conic.f = 1.0 + (a / r0) * cm1;
    conic.g = (r0 * std::sqrt(-a / mu)) * shx - ((sigma0 * a) / std::sqrt(mu)) * cm1;
}

// Whether a converged hyperbolic solution is one to refine_near_parabolic.
inline bool near_parabolic_cancellation(const Conic& conic, double dn, double a, double r0) {
    const double cancelled = (std::fabs(conic.q * conic.sin_delta) + std::fabs(conic.delta)) +
                             std::fabs(conic.k * (conic.cos_delta - 1.0));
    const double term = (a / r0) * conic.one_minus_cos;
    return cancelled > NEAR_PARABOLIC_CANCELLATION * std::fabs(dn) && term != 0.0 &&
           std::fabs(term) <= NEAR_PARABOLIC_TERM;
}

// The common end of both conics: the coefficients' rates and the final
// state, which goes to `out` (read `state` first: they may be one row).
[[gnu::always_inline]] inline Status end_conic(const Conic& conic, const CartesianState& state, double a, double r0,
                                               CartesianState& out, TwoBodyPropagation& solution) {
    const double x = state[0], y = state[1], z = state[2];
    const double vx = state[3], vy = state[4], vz = state[5];
    const double r = conic.r;
    if (!(std::isfinite(r) && r > 0.0)) return CoreError::overflow("propagate_lagrangian");
    const double f_dot = (-std::sqrt(conic.mu_abs_a) * conic.sin_delta) / (r0 * r);
    const double g_dot = 1.0 - (a / r) * conic.one_minus_cos;
    const double f = conic.f, g = conic.g;

    const CartesianState final_state{
        x * f + vx * g,         y * f + vy * g,         z * f + vz * g,
        x * f_dot + vx * g_dot, y * f_dot + vy * g_dot, z * f_dot + vz * g_dot,
    };
    if (!all_finite(final_state)) return CoreError::overflow("propagate_lagrangian");
    out = final_state;
    solution.final_radius = r;
    solution.semi_major_axis = a;
    solution.scaled_sigma0 = conic.k;
    solution.radius_complement = conic.q;
    solution.delta_anomaly = conic.delta;
    solution.sin_delta = conic.sin_delta;
    solution.cos_delta = conic.cos_delta;
    solution.lagrange_f = f;
    solution.lagrange_g = g;
    solution.lagrange_f_dot = f_dot;
    solution.lagrange_g_dot = g_dot;
    return ok_status();
}

// The propagation by the universal variable. Its record keeps the root the
// final state is formed at, as an anomaly difference (chi / sqrt|a|), with
// the usual k and q; the coefficient fields are not formed (NaN). The
// universal solve brackets its root; should it still give up, the error
// names the caller's function, not the solve behind it. `units`: the arc's
// propagation_units, as its entry decided them.
[[gnu::noinline]] Status propagate_by_universal_variable(const CartesianState& state, double dt, double mu, double a,
                                                         double r0, double sigma0, const detail::OwnUnits& units,
                                                         CartesianState& out, TwoBodyPropagation& solution) {
    double chi = 0.0;
    Result<CartesianState> final_state = detail::propagate_universal_keeping_root(state, dt, mu, units, chi);
    if (!final_state.ok()) {
        if (final_state.error().kind() == ErrorKind::NotConverged) {
            return CoreError::not_converged("propagate_lagrangian", MAX_EVALUATIONS);
        }
        return final_state.take_error();
    }
    const double sqrt_abs_a = std::sqrt(std::fabs(a));
    constexpr double NOT_FORMED = std::numeric_limits<double>::quiet_NaN();
    out = final_state.value();
    solution.by_universal_variable = true;
    solution.final_radius = NOT_FORMED;
    solution.semi_major_axis = a;
    solution.scaled_sigma0 = sigma0 / sqrt_abs_a;
    solution.radius_complement = 1.0 - r0 / a;
    solution.delta_anomaly = chi / sqrt_abs_a;
    solution.sin_delta = NOT_FORMED;
    solution.cos_delta = NOT_FORMED;
    solution.lagrange_f = NOT_FORMED;
    solution.lagrange_g = NOT_FORMED;
    solution.lagrange_f_dot = NOT_FORMED;
    solution.lagrange_g_dot = NOT_FORMED;
    return ok_status();
}

[[gnu::always_inline]] inline Status propagate_two_body(const CartesianState& state, double dt, double mu,
                                                        CartesianState& out, TwoBodyPropagation& solution,
                                                        bool units_chosen, bool straight_first);

// An arc propagated in its frame (see detail::arc_frame), its final state
// and record brought back to the caller's units. Where it has no frame, the
// universal variable takes it as it stands.
// `units`: the arc's propagation_units, as its entry decided them.
[[gnu::noinline]] Status propagate_in_arc_frame(const CartesianState& state, double dt, double mu, double r0,
                                                double sigma0, const detail::OwnUnits& units, CartesianState& out,
                                                TwoBodyPropagation& solution) {
    detail::ArcFrame frame;
    if (!detail::arc_frame(state, dt, mu, r0, units, frame)) {
        const double a = -mu / (solution.energy + solution.energy);
        return propagate_by_universal_variable(state, dt, mu, a, r0, sigma0, units, out, solution);
    }
    TwoBodyPropagation scaled;
    ORVEX_CHECK(propagate_two_body(frame.state, frame.dt, frame.mu, scaled.final_state, scaled, true, false));
    const detail::OwnUnits& units_out = frame.units;
    const CartesianState final_state = units_out.state_out(scaled.final_state);
    if (!all_finite(final_state)) return CoreError::overflow("propagate_lagrangian");
    out = final_state;
    // r0, the energy and sigma0 are the caller's already.
    using detail::LENGTH, detail::TIME, detail::NO_DIMENSION;
    solution.final_radius = units_out.out(scaled.final_radius, LENGTH);
    solution.semi_major_axis = units_out.out(scaled.semi_major_axis, LENGTH);
    solution.scaled_sigma0 = scaled.scaled_sigma0;
    solution.radius_complement = scaled.radius_complement;
    solution.delta_anomaly = scaled.delta_anomaly;
    solution.sin_delta = scaled.sin_delta;
    solution.cos_delta = scaled.cos_delta;
    solution.lagrange_f = scaled.lagrange_f;
    solution.lagrange_g = units_out.out(scaled.lagrange_g, TIME);
    solution.lagrange_f_dot = units_out.out(scaled.lagrange_f_dot, NO_DIMENSION / TIME);
    solution.lagrange_g_dot = scaled.lagrange_g_dot;
    solution.by_universal_variable = scaled.by_universal_variable;
    return ok_status();
}

// Where the flight is straight (detail::straight_flight), its state in
// `out` (which may be `state`) and success, or its error; none elsewhere.
[[gnu::noinline]] std::optional<Status> flown_straight(const CartesianState& state, double dt, double mu,
                                                       CartesianState& out) {
    std::optional<Result<CartesianState>> straight = detail::straight_flight(state, dt, mu, "propagate_lagrangian");
    if (!straight) return std::nullopt;
    if (!straight->ok()) return Status(straight->take_error());
    out = straight->value();
    return ok_status();
}

// An elliptic propagation opened up to its Newton iteration.
struct OpenEllipse {
    double a;
    double r0;
    double sigma0;
    EllipticStart start;
};

// The propagation up to the Newton iteration of an ellipse: every other case
// (a failure, dt = 0, a parabola, a hyperbola) is finished here, and `open`
// is false. The final state goes to `out` (which may be `state` itself:
// every component is read before any is written), every other field to
// `solution`, whose own final state is left alone. `units_chosen`: the caller
// chose the arc's frame already (or takes it as given), and no frame is
// taken here; the universal solve still gets the arc's propagation_units.
[[gnu::always_inline]] inline Status open_two_body(const CartesianState& state, double dt, double mu,
                                                   CartesianState& out, TwoBodyPropagation& solution,
                                                   OpenEllipse& ellipse, bool& open, bool units_chosen = false,
                                                   bool straight_first = false) {
    open = false;
    // The validation's own tests, inline: the full check, which builds the
    // error, runs only when one of them fails.
    double rr = radius_squared(state);
    if (!detail::propagation_inputs_pass(state, dt, mu, rr)) {
        ORVEX_TRY(rr, detail::validate_propagation_inputs(state, dt, mu));
    }
    const double x = state[0], y = state[1], z = state[2];
    const double vx = state[3], vy = state[4], vz = state[5];

    const double r0 = std::sqrt(rr);
    const double vv = (vx * vx + vy * vy) + vz * vz;
    const double energy = vv * 0.5 - mu / r0;
    const double sigma0 = ((x * vx + y * vy) + z * vz) / std::sqrt(mu);

    solution.initial_radius = r0;
    solution.energy = energy;
    solution.sigma0 = sigma0;
    solution.scaled_sigma0 = 0.0;
    solution.radius_complement = 0.0;
    solution.delta_anomaly = 0.0;
    solution.sin_delta = 0.0;
    solution.cos_delta = 1.0;
    solution.by_universal_variable = false;

    if (dt == 0.0) {
        out = {x, y, z, vx, vy, vz};
        solution.final_radius = r0;
        solution.semi_major_axis = -mu / (energy + energy);
        solution.lagrange_f = 1.0;
        solution.lagrange_g = 0.0;
        solution.lagrange_f_dot = 0.0;
        solution.lagrange_g_dot = 1.0;
        return ok_status();
    }
    // A straight flight is its line (see detail::straight_flight), whatever
    // its units.
    if (straight_first && detail::may_fly_straight(mu / r0, vv)) {
        if (std::optional<Status> straight = flown_straight(state, dt, mu, out)) return std::move(*straight);
    }
    // The arc's units, decided here once and passed down. Posed in units far
    // from its own, the arc is computed in its own.
    const detail::OwnUnits units = detail::propagation_units(state, r0, mu);
    if (!units_chosen && !units.native()) {
        return propagate_in_arc_frame(state, dt, mu, r0, sigma0, units, out, solution);
    }

    if (energy == 0.0) {
        double unused = 0.0;
        ORVEX_TRY(const CartesianState final_state,
                  detail::propagate_universal_keeping_root(state, dt, mu, units, unused));
        out = final_state;
        solution.final_radius = std::sqrt(radius_squared(final_state));
        solution.semi_major_axis = std::numeric_limits<double>::infinity();
        solution.lagrange_f = 0.0;
        solution.lagrange_g = 0.0;
        solution.lagrange_f_dot = 0.0;
        solution.lagrange_g_dot = 0.0;
        return ok_status();
    }

    const double a = -mu / (energy + energy);
    if (detail::nearly_parabolic(r0, a) || detail::eccentric_start(r0, a)) {
        // Nearly parabolic, or on an ellipse from near its periapsis: the
        // anomaly-difference forms would lose about log2(|a| / r0) bits.
        return propagate_by_universal_variable(state, dt, mu, a, r0, sigma0, units, out, solution);
    }
    double signed_n_squared;
    if (!detail::mean_motion_in_range(energy, a, mu, signed_n_squared)) {
        if (units_chosen) {
            return propagate_by_universal_variable(state, dt, mu, a, r0, sigma0, units, out, solution);
        }
        return propagate_in_arc_frame(state, dt, mu, r0, sigma0, units, out, solution);
    }
    if (a > 0.0) {
        const double n = std::sqrt(signed_n_squared);
        // A mean anomaly swept beyond the doubles goes to the universal
        // variable, which drops the whole revolutions by the period.
        if (!std::isfinite(dt * n)) {
            return propagate_by_universal_variable(state, dt, mu, a, r0, sigma0, units, out, solution);
        }
        ORVEX_CHECK(start_elliptic(ellipse.start, dt, n, a, r0, sigma0));
        ellipse.a = a;
        ellipse.r0 = r0;
        ellipse.sigma0 = sigma0;
        open = true;
        return ok_status();
    }
    Conic conic{};
    bool converged = false;
    const double n = std::sqrt(-signed_n_squared);
    ORVEX_CHECK(solve_hyperbolic(conic, converged, dt, n, mu, a, r0, sigma0));
    // The same arc, where the iteration from +-1 did not reach it, or where
    // it is flown in towards the centre and out again nearly radially: there
    // q sinh dH and k (cosh dH - 1) grow far beyond the mean anomaly swept and
    // cancel down to it, and their round-off leaves dH far from its root. The
    // universal solve takes that cancellation out of its equation.
    if (!converged || (sigma0 * dt < 0.0 && std::fabs(conic.q * conic.sin_delta) +
                                                    std::fabs(conic.k * (conic.cos_delta - 1.0)) >
                                                INBOUND_CANCELLATION * std::fabs(dt * n))) {
        return propagate_by_universal_variable(state, dt, mu, a, r0, sigma0, units, out, solution);
    }
    if (near_parabolic_cancellation(conic, dt * n, a, r0)) refine_near_parabolic(conic, dt * n, mu, a, r0, sigma0);
    return end_conic(conic, state, a, r0, out, solution);
}

// The rest of an opened elliptic propagation.
[[gnu::always_inline]] inline Status finish_two_body(const OpenEllipse& ellipse, const CartesianState& state, double mu,
                                                     CartesianState& out, TwoBodyPropagation& solution) {
    Conic conic{};
    ORVEX_CHECK(finish_elliptic(conic, ellipse.start, mu, ellipse.a, ellipse.r0, ellipse.sigma0));
    return end_conic(conic, state, ellipse.a, ellipse.r0, out, solution);
}

// The whole propagation. Inlined into both entries, so that the one that
// keeps only the final state fills no record.
[[gnu::always_inline]] inline Status propagate_two_body(const CartesianState& state, double dt, double mu,
                                                        CartesianState& out, TwoBodyPropagation& solution,
                                                        bool units_chosen = false, bool straight_first = false) {
    OpenEllipse ellipse{};
    bool open;
    ORVEX_CHECK(open_two_body(state, dt, mu, out, solution, ellipse, open, units_chosen, straight_first));
    if (!open) return ok_status();
    return finish_two_body(ellipse, state, mu, out, solution);
}

}  // namespace

Result<TwoBodyPropagation> two_body_propagation(const CartesianState& state, double dt,
                                                double mu) {
    TwoBodyPropagation out;
    ORVEX_CHECK(propagate_two_body(state, dt, mu, out.final_state, out));
    return out;
}

Result<TwoBodyPropagation> detail::two_body_propagation_as_given(const CartesianState& state, double dt,
                                                                 double mu) {
    TwoBodyPropagation out;
    ORVEX_CHECK(propagate_two_body(state, dt, mu, out.final_state, out, true));
    return out;
}

Status two_body_final_state_to(const CartesianState& state, double dt, double mu, CartesianState& out) {
    TwoBodyPropagation unused;
    Status status = propagate_two_body(state, dt, mu, out, unused, false, true);
    if (status.ok()) return status;
    return detail::refusal(state, dt, mu, status.take_error(), "propagate_lagrangian");
}

void two_body_final_states_in_place(std::span<CartesianState> rows, std::span<const double> durations,
                                    std::size_t begin, std::size_t end, double mu, FirstError& errors) {
    // The opening of a propagation (validation, the energy, the mean anomaly
    // difference, the series start) is one long chain of divisions, roots
    // and library calls, and so is the Newton iteration after it. Opening a
    // few cases before solving them lets their chains run side by side.
    // A failing case's row is left as it was, for its refusal to judge.
    constexpr std::size_t GROUP = 8;
    TwoBodyPropagation unused;
    const auto record = [&](std::size_t i, Status status) {
        if (!status.ok()) {
            errors.record(i, detail::refusal(rows[i], durations[i], mu, status.take_error(), "propagate_lagrangian"));
        }
    };
    for (std::size_t first = begin; first < end; first += GROUP) {
        const std::size_t count = std::min(GROUP, end - first);
        OpenEllipse ellipses[GROUP];
        bool open[GROUP];
        for (std::size_t j = 0; j < count; ++j) {
            CartesianState& row = rows[first + j];
            record(first + j, open_two_body(row, durations[first + j], mu, row, unused, ellipses[j], open[j], false, true));
        }
        for (std::size_t j = 0; j < count; ++j) {
            if (!open[j]) continue;
            CartesianState& row = rows[first + j];
            record(first + j, finish_two_body(ellipses[j], row, mu, row, unused));
        }
    }
}

Result<CartesianState> two_body_final_state(const CartesianState& state, double dt, double mu) {
    CartesianState out;
    ORVEX_CHECK(two_body_final_state_to(state, dt, mu, out));
    return out;
}

}  // namespace orvex
