// Elliptic, hyperbolic and anomaly-difference forms of Kepler's equation.
// The order of every product and sum is fixed so that results are
// reproducible to the last bit.
#include "core/astro/kepler_equation.hpp"

#include <cmath>

#include "core/astro/scalar_checks.hpp"
#include "core/astro/two_body_kernels.hpp"

namespace orvex {

using detail::finite_result;
using detail::require_elliptic;
using detail::require_finite;
using detail::require_hyperbolic;

// --- Elliptic form -------------------------------------------------------------

Result<double> elliptic_kepler_residual(double eccentric_anomaly, double mean_anomaly,
                                        double eccentricity) {
    // The anomaly only has to be finite, while the mean anomaly goes through require_elliptic with
    // the eccentricity; when both are bad, the anomaly's error is the one returned.
    ORVEX_CHECK(require_finite(eccentric_anomaly, "eccentric_anomaly"));
    ORVEX_CHECK(require_elliptic(mean_anomaly, "mean_anomaly", eccentricity));
    // sin E is taken once here and passed to the kernel beside E, in the order E, sin E,
    // eccentricity, mean anomaly.
    const double f = kernel::elliptic_kepler(eccentric_anomaly, std::sin(eccentric_anomaly), eccentricity, mean_anomaly);
    return finite_result(f, "elliptic_kepler_residual");
}

// The derivative forms take no mean anomaly, so the anomaly itself is the value checked against
// the eccentricity.
Result<double> elliptic_kepler_derivative(double eccentric_anomaly, double eccentricity) {
    ORVEX_CHECK(require_elliptic(eccentric_anomaly, "eccentric_anomaly", eccentricity));
    // The slope depends on E only through cos E; E itself is used only in the check above.
    const double d = kernel::elliptic_kepler_slope(std::cos(eccentric_anomaly), eccentricity);
    return finite_result(d, "elliptic_kepler_derivative");
}

Result<double> elliptic_kepler_second_derivative(double eccentric_anomaly, double eccentricity) {
    ORVEX_CHECK(require_elliptic(eccentric_anomaly, "eccentric_anomaly", eccentricity));
    // Only sin E reaches the curvature kernel, and E itself serves only the range check.
    const double d2 = kernel::elliptic_kepler_curvature(std::sin(eccentric_anomaly), eccentricity);
    return finite_result(d2, "elliptic_kepler_second_derivative");
}

// --- Hyperbolic form -----------------------------------------------------------

Result<double> hyperbolic_kepler_residual(double hyperbolic_anomaly, double mean_anomaly,
                                          double eccentricity) {
    ORVEX_CHECK(require_finite(hyperbolic_anomaly, "hyperbolic_anomaly"));
    ORVEX_CHECK(require_hyperbolic(mean_anomaly, "mean_anomaly", eccentricity));
    // std::sinh overflows to infinity once |H| passes about 710, so a finite H can still give a
    // non-finite residual, which is handed to finite_result.
    const double f =
        kernel::hyperbolic_kepler(hyperbolic_anomaly, std::sinh(hyperbolic_anomaly), eccentricity, mean_anomaly);
    return finite_result(f, "hyperbolic_kepler_residual");
}

Result<double> hyperbolic_kepler_derivative(double hyperbolic_anomaly, double eccentricity) {
    // As in the elliptic case, the hyperbolic anomaly is checked against the eccentricity because
    // no mean anomaly is passed.
    ORVEX_CHECK(require_hyperbolic(hyperbolic_anomaly, "hyperbolic_anomaly", eccentricity));
    const double d = kernel::hyperbolic_kepler_slope(std::cosh(hyperbolic_anomaly), eccentricity);
    return finite_result(d, "hyperbolic_kepler_derivative");
}

Result<double> hyperbolic_kepler_second_derivative(double hyperbolic_anomaly,
                                                   double eccentricity) {
    ORVEX_CHECK(require_hyperbolic(hyperbolic_anomaly, "hyperbolic_anomaly", eccentricity));
    // sinh H here and cosh H in the slope come straight from the standard library on the raw
    // anomaly, with no reduction of its size.
    const double d2 = kernel::hyperbolic_kepler_curvature(std::sinh(hyperbolic_anomaly), eccentricity);
    return finite_result(d2, "hyperbolic_kepler_second_derivative");
}

// --- Anomaly-difference forms --------------------------------------------------

Status validate_difference_kepler_inputs(double delta_anomaly, double sigma0,
                                         double sqrt_abs_semi_major_axis,
                                         double semi_major_axis, double initial_radius) {
    // Each value is tested for finiteness in argument order, so the first non-finite one is named,
    // and all of them pass before any sign rule below is applied.
    ORVEX_CHECK(require_finite(delta_anomaly, "delta_anomaly"));
    ORVEX_CHECK(require_finite(sigma0, "sigma0"));
    ORVEX_CHECK(require_finite(sqrt_abs_semi_major_axis, "sqrt_abs_semi_major_axis"));
    ORVEX_CHECK(require_finite(semi_major_axis, "semi_major_axis"));
    ORVEX_CHECK(require_finite(initial_radius, "initial_radius"));
    // Must be positive because k divides by it; it is never compared with semi_major_axis here, so
    // the caller keeps the two consistent.
    if (sqrt_abs_semi_major_axis <= 0.0) {
        return CoreError::invalid("sqrt_abs_semi_major_axis", "must be positive");
    }
    // A negative semi-major axis is accepted for the hyperbolic forms, but zero is not, since q
    // divides by it.
    if (semi_major_axis == 0.0) return CoreError::invalid("semi_major_axis", "must be non-zero");
    if (initial_radius <= 0.0) return CoreError::invalid("initial_radius", "must be positive");
    return ok_status();
}

namespace {

// k = sigma0 / sqrt(|a|) and q = 1 - r0 / a, the two coefficients of the
// difference forms.
struct DifferenceCoefficients {
    // Example: sigma0 = 0.5 with sqrt|a| = 2 gives k = 0.25.
    double k;
    // Example: r0 = 3 with a = 4 gives q = 0.25, and with a = -4 gives q = 1.75; with r0 > 0, q is
    // below 1 for a > 0 and above 1 for a < 0.
    double q;
};

// The prologue of every difference form: the input check, then k and q.
Result<DifferenceCoefficients> difference_coefficients(double delta, double sigma0, double sqrt_abs_a,
                                                       double a, double r0) {
    // Goes through detail::check_difference_kepler_inputs with the same five arguments, and no
    // coefficient is formed when it fails.
    ORVEX_CHECK(detail::check_difference_kepler_inputs(delta, sigma0, sqrt_abs_a, a, r0));
    // Both divisions need sqrt_abs_a and a to be non-zero, which validate_difference_kepler_inputs
    // requires.
    return DifferenceCoefficients{sigma0 / sqrt_abs_a, 1.0 - r0 / a};
}

}  // namespace

Result<double> elliptic_difference_residual(double de,
                                            double delta_mean_anomaly, double sigma0,
                                            double sqrt_semi_major_axis,
                                            double semi_major_axis, double initial_radius) {
    // Only the residuals take delta_mean_anomaly, so they check it ahead of the shared prologue; a
    // non-finite one is therefore reported before any other input.
    ORVEX_CHECK(require_finite(delta_mean_anomaly, "delta_mean_anomaly"));
    ORVEX_TRY(const DifferenceCoefficients coefficients,
              difference_coefficients(de, sigma0, sqrt_semi_major_axis, semi_major_axis, initial_radius));
    const double k = coefficients.k, q = coefficients.q;
    // sin and cos of de are computed once and passed beside de itself, in the order de, sin, cos,
    // delta mean anomaly, k, q.
    const double f = kernel::elliptic_difference(de, std::sin(de), std::cos(de), delta_mean_anomaly, k, q);
    return finite_result(f, "elliptic_difference_residual");
}

Result<double> elliptic_difference_derivative(double de, double sigma0,
                                              double sqrt_semi_major_axis,
                                              double semi_major_axis, double initial_radius) {
    ORVEX_TRY(const DifferenceCoefficients coefficients,
              difference_coefficients(de, sigma0, sqrt_semi_major_axis, semi_major_axis, initial_radius));
    const double k = coefficients.k, q = coefficients.q;
    // The slope sees de only through its sine and cosine, together with k and q; de itself enters
    // only the input check.
    const double d = kernel::elliptic_difference_slope(std::sin(de), std::cos(de), k, q);
    return finite_result(d, "elliptic_difference_derivative");
}

Result<double> elliptic_difference_second_derivative(double de,
                                                     double sigma0,
                                                     double sqrt_semi_major_axis,
                                                     double semi_major_axis,
                                                     double initial_radius) {
    ORVEX_TRY(const DifferenceCoefficients coefficients,
              difference_coefficients(de, sigma0, sqrt_semi_major_axis, semi_major_axis, initial_radius));
    const double k = coefficients.k, q = coefficients.q;
    // The curvature takes the same sine, cosine, k and q as the slope, so the two differ only in
    // the kernel they call.
    const double d2 = kernel::elliptic_difference_curvature(std::sin(de), std::cos(de), k, q);
    return finite_result(d2, "elliptic_difference_second_derivative");
}

Result<double> hyperbolic_difference_residual(double dh,
                                              double delta_mean_anomaly, double sigma0,
                                              double sqrt_abs_semi_major_axis,
                                              double semi_major_axis, double initial_radius) {
    ORVEX_CHECK(require_finite(delta_mean_anomaly, "delta_mean_anomaly"));
    ORVEX_TRY(const DifferenceCoefficients coefficients,
              difference_coefficients(dh, sigma0, sqrt_abs_semi_major_axis, semi_major_axis, initial_radius));
    const double k = coefficients.k, q = coefficients.q;
    // std::sinh and std::cosh of dh both overflow once |dh| passes about 710, so a finite dh can
    // still give a non-finite residual, which reaches finite_result.
    const double f = kernel::hyperbolic_difference(dh, std::sinh(dh), std::cosh(dh), delta_mean_anomaly, k, q);
    return finite_result(f, "hyperbolic_difference_residual");
}

Result<double> hyperbolic_difference_derivative(double dh, double sigma0,
                                                double sqrt_abs_semi_major_axis,
                                                double semi_major_axis,
                                                double initial_radius) {
    ORVEX_TRY(const DifferenceCoefficients coefficients,
              difference_coefficients(dh, sigma0, sqrt_abs_semi_major_axis, semi_major_axis, initial_radius));
    const double k = coefficients.k, q = coefficients.q;
    // As in the elliptic slope, the kernel gets dh only through sinh and cosh, never dh itself.
    const double d = kernel::hyperbolic_difference_slope(std::sinh(dh), std::cosh(dh), k, q);
    return finite_result(d, "hyperbolic_difference_derivative");
}

Result<double> hyperbolic_difference_second_derivative(double dh,
                                                       double sigma0,
                                                       double sqrt_abs_semi_major_axis,
                                                       double semi_major_axis,
                                                       double initial_radius) {
    // Each difference form runs the full prologue, so the input check and k and q are done again
    // on every call, even for the same inputs.
    ORVEX_TRY(const DifferenceCoefficients coefficients,
              difference_coefficients(dh, sigma0, sqrt_abs_semi_major_axis, semi_major_axis, initial_radius));
    const double k = coefficients.k, q = coefficients.q;
    const double d2 = kernel::hyperbolic_difference_curvature(std::sinh(dh), std::cosh(dh), k, q);
    return finite_result(d2, "hyperbolic_difference_second_derivative");
}

}  // namespace orvex
