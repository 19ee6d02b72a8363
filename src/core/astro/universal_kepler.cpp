// Universal-variable form of Kepler's equation, valid for every conic:
//   F(ds) = r0 ds + (1 - alpha r0) ds^3 S + sigma ds^2 C - sqrt(mu) dt,
// with psi = alpha ds^2 and the Stumpff functions S(psi), C(psi).
#include <cmath>

#include "core/astro/kepler_equation.hpp"
#include "core/astro/own_units.hpp"
#include "core/astro/scalar_checks.hpp"
#include "core/astro/stumpff.hpp"

namespace orvex {

using detail::finite_result;
using detail::require_finite;

Status validate_universal_kepler_inputs(double delta_s, double initial_radius,
                                        double initial_radial_velocity, double alpha,
                                        double mu) {
    ORVEX_CHECK(require_finite(delta_s, "delta_s"));
    ORVEX_CHECK(require_finite(initial_radius, "initial_radius"));
    ORVEX_CHECK(require_finite(initial_radial_velocity, "initial_radial_velocity"));
    ORVEX_CHECK(require_finite(alpha, "alpha"));
    ORVEX_CHECK(require_finite(mu, "mu"));
    if (initial_radius <= 0.0) return CoreError::invalid("initial_radius", "must be positive");
    if (mu <= 0.0) return CoreError::invalid("mu", "must be positive");
    return ok_status();
}

namespace {

// The prologue of the three universal forms (ds, r0, vr0 for delta_s,
// initial_radius, initial_radial_velocity): the input check, then S(psi) and
// C(psi) of psi = ds (ds alpha), S evaluated and its failure reported first.
Result<StumpffPair> checked_stumpff_pair(double delta_s, double initial_radius,
                                         double initial_radial_velocity, double alpha, double mu) {
    if (!detail::universal_kepler_inputs_valid(delta_s, initial_radius, initial_radial_velocity, alpha, mu)) {
        ORVEX_CHECK(validate_universal_kepler_inputs(delta_s, initial_radius, initial_radial_velocity, alpha, mu));
    }
    return stumpff_pair(delta_s * (delta_s * alpha));
}

// The forms' terms carry up to three lengths and an inverse time: posed in
// units far from the problem's own they leave the double range, though the
// value is an ordinary number. There a form is evaluated in the problem's
// own units, where r0 and mu lie near 1, and its value, of `half_lengths`
// square roots of a length, brought back. Invalid inputs keep the caller's
// units, and so their errors.
struct Inputs {
    double ds, dt, r0, vr0, alpha, mu;
};

// Scaled without losing digits: zero stays zero, anything else a normal double.
bool kept(double given, double scaled) { return given == 0.0 ? scaled == 0.0 : std::isnormal(scaled); }

// The inputs in the problem's own units, and the binary exponent of a square
// root of the caller's length there; false where they stay as given (and
// where an input, out of proportion with the others, would lose digits).
bool in_own_units(const Inputs& given, Inputs& scaled, int& half_length) {
    const detail::OwnUnits units = detail::own_units(given.r0, given.mu);
    if (units.native() || !std::isfinite(given.dt) ||
        !detail::universal_kepler_inputs_valid(given.ds, given.r0, given.vr0, given.alpha, given.mu)) {
        return false;
    }
    half_length = units.half_length();
    scaled = {std::ldexp(given.ds, -half_length), units.time_in(given.dt),      units.length_in(given.r0),
              units.speed_in(given.vr0),         units.in(given.alpha, -1, 0), units.mu_in(given.mu)};
    return kept(given.ds, scaled.ds) && kept(given.dt, scaled.dt) && kept(given.vr0, scaled.vr0) &&
           kept(given.alpha, scaled.alpha);
}

template <class Form>
Result<double> in_own_units(const Inputs& given, int half_lengths, const char* name, Form form) {
    Inputs in;
    int half_length;
    if (!in_own_units(given, in, half_length)) return form(given.ds, given.dt, given.r0, given.vr0, given.alpha, given.mu);
    ORVEX_TRY(const double value, form(in.ds, in.dt, in.r0, in.vr0, in.alpha, in.mu));
    return finite_result(std::ldexp(value, half_lengths * half_length), name);
}

Result<UniversalKeplerPoint> point_as_given(double ds, double delta_time, double r0, double vr0, double alpha,
                                            double mu) {
    ORVEX_CHECK(require_finite(delta_time, "delta_time"));
    ORVEX_TRY(const StumpffPair sc, checked_stumpff_pair(ds, r0, vr0, alpha, mu));
    const double sqrt_mu = std::sqrt(mu);
    const double f = detail::universal_kepler_residual_formula(ds, delta_time, r0, vr0, alpha, sqrt_mu, sc);
    if (!std::isfinite(f)) return CoreError::overflow("universal_kepler_residual");
    const double d = detail::universal_kepler_derivative_formula(ds, r0, vr0, alpha, sqrt_mu, sc);
    if (!std::isfinite(d)) return CoreError::overflow("universal_kepler_derivative");
    return UniversalKeplerPoint{f, d, sc.s, sc.c};
}

Result<double> residual_as_given(double ds, double delta_time, double r0, double vr0, double alpha, double mu) {
    ORVEX_CHECK(require_finite(delta_time, "delta_time"));
    ORVEX_TRY(const StumpffPair sc, checked_stumpff_pair(ds, r0, vr0, alpha, mu));
    return finite_result(detail::universal_kepler_residual_formula(ds, delta_time, r0, vr0, alpha, std::sqrt(mu), sc),
                         "universal_kepler_residual");
}

Result<double> derivative_as_given(double ds, double, double r0, double vr0, double alpha, double mu) {
    ORVEX_TRY(const StumpffPair sc, checked_stumpff_pair(ds, r0, vr0, alpha, mu));
    return finite_result(detail::universal_kepler_derivative_formula(ds, r0, vr0, alpha, std::sqrt(mu), sc),
                         "universal_kepler_derivative");
}

Result<double> second_derivative_as_given(double ds, double, double r0, double vr0, double alpha, double mu) {
    ORVEX_TRY(const StumpffPair sc, checked_stumpff_pair(ds, r0, vr0, alpha, mu));
    const double sqrt_mu = std::sqrt(mu);
    const double psi = (ds * ds) * alpha;
    const double d2 = (1.0 - r0 * alpha) * ds * (1.0 - psi * sc.s) +
                      ((r0 * vr0) / sqrt_mu) * (1.0 - psi * sc.c);
    return finite_result(d2, "universal_kepler_second_derivative");
}

}  // namespace

Result<double> universal_kepler_residual(double ds, double delta_time, double r0, double vr0, double alpha, double mu) {
    return in_own_units({ds, delta_time, r0, vr0, alpha, mu}, 3, "universal_kepler_residual", residual_as_given);
}

Result<double> universal_kepler_derivative(double ds, double r0, double vr0, double alpha, double mu) {
    return in_own_units({ds, 0.0, r0, vr0, alpha, mu}, 2, "universal_kepler_derivative", derivative_as_given);
}

Result<UniversalKeplerPoint> universal_kepler_residual_and_derivative(double ds, double delta_time, double r0,
                                                                      double vr0, double alpha, double mu) {
    Inputs in;
    int half_length;
    if (!in_own_units({ds, delta_time, r0, vr0, alpha, mu}, in, half_length)) {
        // A duration out of proportion with the rest keeps the residual in
        // the caller's units, not the derivative: each as its own function.
        if (!in_own_units({ds, 0.0, r0, vr0, alpha, mu}, in, half_length)) {
            return point_as_given(ds, delta_time, r0, vr0, alpha, mu);
        }
        ORVEX_TRY(const double f, universal_kepler_residual(ds, delta_time, r0, vr0, alpha, mu));
        ORVEX_TRY(const double d, universal_kepler_derivative(ds, r0, vr0, alpha, mu));
        ORVEX_TRY(const StumpffPair sc, stumpff_pair(ds * (ds * alpha)));
        return UniversalKeplerPoint{f, d, sc.s, sc.c};
    }
    ORVEX_TRY(UniversalKeplerPoint point, point_as_given(in.ds, in.dt, in.r0, in.vr0, in.alpha, in.mu));
    point.residual = std::ldexp(point.residual, 3 * half_length);
    if (!std::isfinite(point.residual)) return CoreError::overflow("universal_kepler_residual");
    point.derivative = std::ldexp(point.derivative, 2 * half_length);
    if (!std::isfinite(point.derivative)) return CoreError::overflow("universal_kepler_derivative");
    return point;
}

Result<double> universal_kepler_second_derivative(double ds, double r0, double vr0, double alpha, double mu) {
    return in_own_units({ds, 0.0, r0, vr0, alpha, mu}, 1, "universal_kepler_second_derivative",
                        second_derivative_as_given);
}

}  // namespace orvex
