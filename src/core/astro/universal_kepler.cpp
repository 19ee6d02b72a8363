// Universal-variable form of Kepler's equation, valid for every conic:
//   F(ds) = r0 ds + (1 - alpha r0) ds^3 S + sigma ds^2 C - sqrt(mu) dt,
// with psi = alpha ds^2 and the Stumpff functions S(psi), C(psi).
#include <cmath>

#include "core/astro/kepler_equation.hpp"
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

}  // namespace

Result<double> universal_kepler_residual(double ds, double delta_time, double r0, double vr0, double alpha, double mu) {
    ORVEX_CHECK(require_finite(delta_time, "delta_time"));
    ORVEX_TRY(const StumpffPair sc, checked_stumpff_pair(ds, r0, vr0, alpha, mu));
    return finite_result(detail::universal_kepler_residual_formula(ds, delta_time, r0, vr0, alpha, std::sqrt(mu), sc),
                         "universal_kepler_residual");
}

Result<double> universal_kepler_derivative(double ds, double r0, double vr0, double alpha, double mu) {
    ORVEX_TRY(const StumpffPair sc, checked_stumpff_pair(ds, r0, vr0, alpha, mu));
    return finite_result(detail::universal_kepler_derivative_formula(ds, r0, vr0, alpha, std::sqrt(mu), sc),
                         "universal_kepler_derivative");
}

Result<UniversalKeplerPoint> universal_kepler_residual_and_derivative(double ds, double delta_time, double r0,
                                                                      double vr0, double alpha, double mu) {
    ORVEX_CHECK(require_finite(delta_time, "delta_time"));
    ORVEX_TRY(const StumpffPair sc, checked_stumpff_pair(ds, r0, vr0, alpha, mu));
    const double sqrt_mu = std::sqrt(mu);
    const double f = detail::universal_kepler_residual_formula(ds, delta_time, r0, vr0, alpha, sqrt_mu, sc);
    if (!std::isfinite(f)) return CoreError::overflow("universal_kepler_residual");
    const double d = detail::universal_kepler_derivative_formula(ds, r0, vr0, alpha, sqrt_mu, sc);
    if (!std::isfinite(d)) return CoreError::overflow("universal_kepler_derivative");
    return UniversalKeplerPoint{f, d, sc.s, sc.c};
}

Result<double> universal_kepler_second_derivative(double ds, double r0, double vr0, double alpha, double mu) {
    ORVEX_TRY(const StumpffPair sc, checked_stumpff_pair(ds, r0, vr0, alpha, mu));
    const double sqrt_mu = std::sqrt(mu);
    const double psi = (ds * ds) * alpha;
    const double d2 = (1.0 - r0 * alpha) * ds * (1.0 - psi * sc.s) +
                      ((r0 * vr0) / sqrt_mu) * (1.0 - psi * sc.c);
    return finite_result(d2, "universal_kepler_second_derivative");
}

}  // namespace orvex
