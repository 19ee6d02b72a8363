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

// S(psi) and C(psi) of psi = ds (ds alpha); S is evaluated, and its failure
// reported, before C.
struct StumpffPair {
    double s;
    double c;
};

// The prologue of the three universal forms (ds, r0, vr0 for delta_s,
// initial_radius, initial_radial_velocity): the input check, then S and C.
Result<StumpffPair> stumpff_pair(double delta_s, double initial_radius, double initial_radial_velocity,
                                 double alpha, double mu) {
    ORVEX_CHECK(validate_universal_kepler_inputs(delta_s, initial_radius, initial_radial_velocity, alpha, mu));
    const double psi = delta_s * (delta_s * alpha);
    ORVEX_TRY(const double s, stumpff_s(psi));
    ORVEX_TRY(const double c, stumpff_c(psi));
    return StumpffPair{s, c};
}

}  // namespace

Result<double> universal_kepler_residual(double ds, double delta_time, double r0, double vr0, double alpha, double mu) {
    ORVEX_CHECK(require_finite(delta_time, "delta_time"));
    ORVEX_TRY(const StumpffPair sc, stumpff_pair(ds, r0, vr0, alpha, mu));
    const double sqrt_mu = std::sqrt(mu);
    const double f =
        ds * r0 + ((ds * (ds * ds)) * (1.0 - r0 * alpha) * sc.s +
                   ((((ds * ds) * (r0 * vr0)) * sc.c) / sqrt_mu - delta_time * sqrt_mu));
    return finite_result(f, "universal_kepler_residual");
}

Result<double> universal_kepler_derivative(double ds, double r0, double vr0, double alpha, double mu) {
    ORVEX_TRY(const StumpffPair sc, stumpff_pair(ds, r0, vr0, alpha, mu));
    const double sqrt_mu = std::sqrt(mu);
    const double d = r0 + (((ds * ds) * (1.0 - r0 * alpha)) * sc.c +
                           (ds * ((r0 * vr0) / sqrt_mu)) * (1.0 - ((ds * ds) * alpha) * sc.s));
    return finite_result(d, "universal_kepler_derivative");
}

Result<double> universal_kepler_second_derivative(double ds, double r0, double vr0, double alpha, double mu) {
    ORVEX_TRY(const StumpffPair sc, stumpff_pair(ds, r0, vr0, alpha, mu));
    const double sqrt_mu = std::sqrt(mu);
    const double psi = (ds * ds) * alpha;
    const double d2 = (1.0 - r0 * alpha) * ds * (1.0 - psi * sc.s) +
                      ((r0 * vr0) / sqrt_mu) * (1.0 - psi * sc.c);
    return finite_result(d2, "universal_kepler_second_derivative");
}

}  // namespace orvex
