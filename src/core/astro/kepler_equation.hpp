// Kepler's equation as a residual with its first and second derivatives with
// respect to the anomaly, for root finders: the elliptic form in E, the
// hyperbolic form in H, the anomaly-difference forms used to propagate a state
// over an interval, and the universal-variable form in the universal anomaly.
//
// Every function checks finiteness of its inputs in parameter order, then
// ranges, then evaluates in a fixed order of operations, and refuses a
// non-finite result with CoreError::Overflow carrying its own name.
#pragma once

#include <cmath>

#include "core/astro/stumpff.hpp"
#include "core/astro/two_body_kernels.hpp"
#include "core/error.hpp"

namespace orvex {

// --- Elliptic form, 0 <= e < 1: F(E) = E - e sin E - M -----------------------
Result<double> elliptic_kepler_residual(double eccentric_anomaly, double mean_anomaly,
                                        double eccentricity);
Result<double> elliptic_kepler_derivative(double eccentric_anomaly, double eccentricity);
Result<double> elliptic_kepler_second_derivative(double eccentric_anomaly, double eccentricity);

// --- Hyperbolic form, e > 1: F(H) = e sinh H - H - M -------------------------
Result<double> hyperbolic_kepler_residual(double hyperbolic_anomaly, double mean_anomaly,
                                          double eccentricity);
Result<double> hyperbolic_kepler_derivative(double hyperbolic_anomaly, double eccentricity);
Result<double> hyperbolic_kepler_second_derivative(double hyperbolic_anomaly,
                                                   double eccentricity);

// --- Anomaly-difference forms ------------------------------------------------
// With k = sigma0 / sqrt(|a|) and q = 1 - r0 / a:
//   elliptic:   F(dE) = dE - dM + k (1 - cos dE) - q sin dE
//   hyperbolic: F(dH) = -dM - dH + k (cosh dH - 1) + q sinh dH

// The shared input check of the difference forms (also run by the Lagrange
// propagator inside its own iteration). Reports under the names
// "delta_anomaly", "sigma0", "sqrt_abs_semi_major_axis", "semi_major_axis" and
// "initial_radius" whatever the caller calls them.
Status validate_difference_kepler_inputs(double delta_anomaly, double sigma0,
                                         double sqrt_abs_semi_major_axis,
                                         double semi_major_axis, double initial_radius);

namespace detail {

// validate_difference_kepler_inputs behind an inline test that valid inputs
// pass at once (Newton iterations run it every step).
[[gnu::always_inline]] inline Status check_difference_kepler_inputs(double delta_anomaly, double sigma0,
                                                                    double sqrt_abs_a, double a, double r0) {
    if (std::isfinite(delta_anomaly) && std::isfinite(sigma0) && std::isfinite(sqrt_abs_a) && std::isfinite(a) &&
        std::isfinite(r0) && sqrt_abs_a > 0.0 && a != 0.0 && r0 > 0.0) {
        return ok_status();
    }
    return validate_difference_kepler_inputs(delta_anomaly, sigma0, sqrt_abs_a, a, r0);
}

}  // namespace detail

Result<double> elliptic_difference_residual(double delta_eccentric_anomaly,
                                            double delta_mean_anomaly, double sigma0,
                                            double sqrt_semi_major_axis,
                                            double semi_major_axis, double initial_radius);
Result<double> elliptic_difference_derivative(double delta_eccentric_anomaly, double sigma0,
                                              double sqrt_semi_major_axis,
                                              double semi_major_axis, double initial_radius);
Result<double> elliptic_difference_second_derivative(double delta_eccentric_anomaly,
                                                     double sigma0,
                                                     double sqrt_semi_major_axis,
                                                     double semi_major_axis,
                                                     double initial_radius);

Result<double> hyperbolic_difference_residual(double delta_hyperbolic_anomaly,
                                              double delta_mean_anomaly, double sigma0,
                                              double sqrt_abs_semi_major_axis,
                                              double semi_major_axis, double initial_radius);
Result<double> hyperbolic_difference_derivative(double delta_hyperbolic_anomaly, double sigma0,
                                                double sqrt_abs_semi_major_axis,
                                                double semi_major_axis,
                                                double initial_radius);
Result<double> hyperbolic_difference_second_derivative(double delta_hyperbolic_anomaly,
                                                       double sigma0,
                                                       double sqrt_abs_semi_major_axis,
                                                       double semi_major_axis,
                                                       double initial_radius);

// --- Universal-variable form, every conic ------------------------------------
// sqrt(mu) dt = r0 ds + (1 - alpha r0) ds^3 S(psi) + sigma ds^2 C(psi),
// psi = alpha ds^2, sigma = r0 vr0 / sqrt(mu). F'(ds) is the radius reached.

// Finiteness of delta_s, initial_radius, initial_radial_velocity, alpha, mu
// (in that order), then initial_radius > 0 and mu > 0.
Status validate_universal_kepler_inputs(double delta_s, double initial_radius,
                                        double initial_radial_velocity, double alpha,
                                        double mu);

Result<double> universal_kepler_residual(double delta_s, double delta_time,
                                         double initial_radius,
                                         double initial_radial_velocity, double alpha,
                                         double mu);
Result<double> universal_kepler_derivative(double delta_s, double initial_radius,
                                           double initial_radial_velocity, double alpha,
                                           double mu);
Result<double> universal_kepler_second_derivative(double delta_s, double initial_radius,
                                                  double initial_radial_velocity,
                                                  double alpha, double mu);

// F and F' at one delta_s, with the S(psi) and C(psi) they share, for Newton
// iterations: the values bit for bit those of universal_kepler_residual and
// universal_kepler_derivative, an error the one the residual reports, else
// the derivative's.
struct UniversalKeplerPoint {
    double residual;
    double derivative;
    double s;
    double c;
};
Result<UniversalKeplerPoint> universal_kepler_residual_and_derivative(
    double delta_s, double delta_time, double initial_radius, double initial_radial_velocity,
    double alpha, double mu);

namespace detail {

// The parts of the two formulas that do not depend on ds (see
// kernel::UniversalTerms), for iterations that evaluate them at many ds.
using UniversalKeplerTerms = kernel::UniversalTerms<double>;

inline UniversalKeplerTerms universal_kepler_terms(double delta_time, double r0, double vr0, double alpha,
                                                   double sqrt_mu) {
    return kernel::universal_terms(delta_time, r0, vr0, alpha, sqrt_mu);
}

inline double universal_kepler_residual_formula(double ds, const UniversalKeplerTerms& k, const StumpffPair& sc) {
    return kernel::universal_kepler(ds, k, sc.s, sc.c);
}

inline double universal_kepler_derivative_formula(double ds, const UniversalKeplerTerms& k, const StumpffPair& sc) {
    return kernel::universal_kepler_slope(ds, k, sc.s, sc.c);
}

// The two formulas, sqrt_mu being std::sqrt(mu).
inline double universal_kepler_residual_formula(double ds, double delta_time, double r0, double vr0, double alpha,
                                                double sqrt_mu, const StumpffPair& sc) {
    return universal_kepler_residual_formula(ds, universal_kepler_terms(delta_time, r0, vr0, alpha, sqrt_mu), sc);
}

inline double universal_kepler_derivative_formula(double ds, double r0, double vr0, double alpha, double sqrt_mu,
                                                  const StumpffPair& sc) {
    return universal_kepler_derivative_formula(ds, universal_kepler_terms(0.0, r0, vr0, alpha, sqrt_mu), sc);
}

// Whether validate_universal_kepler_inputs passes.
inline bool universal_kepler_inputs_valid(double ds, double r0, double vr0, double alpha, double mu) {
    return std::isfinite(ds) && std::isfinite(r0) && std::isfinite(vr0) && std::isfinite(alpha) &&
           std::isfinite(mu) && r0 > 0.0 && mu > 0.0;
}

// The end of the fast path below: F and F' at ds from S and C of
// psi = ds (ds alpha), and whether they are both finite.
[[gnu::always_inline]] inline bool universal_kepler_point_from(double ds, const UniversalKeplerTerms& k,
                                                               const StumpffPair& sc, UniversalKeplerPoint& point) {
    const double f = universal_kepler_residual_formula(ds, k, sc);
    const double d = universal_kepler_derivative_formula(ds, k, sc);
    point = UniversalKeplerPoint{f, d, sc.s, sc.c};
    return std::isfinite(f - d);
}

// The fast path of universal_kepler_residual_and_derivative, for Newton
// iterations that run it every step at fixed (delta_time, r0, vr0, alpha, mu):
// fills `point` and returns true when nothing fails; false leaves the verdict
// to the checked function (it may be conservative: an F - F' beyond the
// double range says false). `inputs_valid` is whether delta_time is finite
// and validate_universal_kepler_inputs passes for a finite ds; sqrt_mu is
// std::sqrt(mu). A non-finite psi, S or C leaves F non-finite, so the one test
// of F - F' covers them all.
inline bool try_universal_kepler_point(double ds, double delta_time, double r0, double vr0, double alpha,
                                       bool inputs_valid, double sqrt_mu, UniversalKeplerPoint& point) {
    if (!(inputs_valid && std::isfinite(ds))) return false;
    return universal_kepler_point_from(ds, universal_kepler_terms(delta_time, r0, vr0, alpha, sqrt_mu),
                                       stumpff_pair_values(ds * (ds * alpha)), point);
}

}  // namespace detail

}  // namespace orvex
