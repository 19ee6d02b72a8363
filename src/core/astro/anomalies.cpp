// Closed-form anomaly conversions and the compositions through the Kepler
// solvers (see kepler_solvers.cpp for the two solvers).
#include "core/astro/anomalies.hpp"

#include <cmath>

#include "core/astro/anomaly_formulas.hpp"
#include "core/astro/scalar_checks.hpp"

namespace orvex {

using detail::finite_result;
using detail::require_elliptic;
using detail::require_hyperbolic;

using detail::half_angle_map;

// --- Elliptic family -------------------------------------------------------------

Result<double> eccentric_to_mean_anomaly(double eccentric_anomaly, double eccentricity) {
    ORVEX_CHECK(require_elliptic(eccentric_anomaly, "eccentric_anomaly", eccentricity));
    // Near a parabola (e > 0.75 and |E| < 0.73), detail::eccentric_to_mean uses the
    // cancellation-free series instead of E - e sin E.
    return finite_result(detail::eccentric_to_mean(eccentric_anomaly, eccentricity), "eccentric_to_mean_anomaly");
}

Result<double> eccentric_to_true_anomaly(double eccentric_anomaly, double eccentricity) {
    ORVEX_CHECK(require_elliptic(eccentric_anomaly, "eccentric_anomaly", eccentricity));
    const double e = eccentricity;
    // This uses tan(nu/2) = sqrt((1+e)/(1-e)) tan(E/2). Because tan has period pi in E/2, an
    // unreduced E wraps: with e = 0, E = 3pi/2 gives tan(3pi/4) = -1 and so nu = -pi/2.
    const double nu = half_angle_map(std::sqrt((e + 1.0) / (1.0 - e)), eccentric_anomaly);
    return finite_result(nu, "eccentric_to_true_anomaly");
}

Result<double> true_to_eccentric_anomaly(double true_anomaly, double eccentricity) {
    ORVEX_CHECK(require_elliptic(true_anomaly, "true_anomaly", eccentricity));
    // This is the inverse map, with factor sqrt((1-e)/(1+e)).
    return finite_result(detail::true_to_eccentric(true_anomaly, eccentricity), "true_to_eccentric_anomaly");
}

Result<double> mean_to_true_anomaly(double mean_anomaly, double eccentricity) {
    // A solver error returns at once, and ea is bound only on success.
    ORVEX_TRY(const double ea, mean_to_eccentric_anomaly(mean_anomaly, eccentricity));
    return eccentric_to_true_anomaly(ea, eccentricity);
}

std::array<Result<double>, 2> mean_to_true_anomalies(double first, double second, double eccentricity) {
    auto eccentric = mean_to_eccentric_anomalies(first, second, eccentricity);
    // Each element is converted on its own, so an error in one case leaves the other unaffected.
    auto to_true = [&](Result<double>& ea) -> Result<double> {
        // take_error moves the error out of the local array, which is not read again.
        if (!ea.ok()) return ea.take_error();
        return eccentric_to_true_anomaly(*ea, eccentricity);
    };
    return {to_true(eccentric[0]), to_true(eccentric[1])};
}

Result<double> true_to_mean_anomaly(double true_anomaly, double eccentricity) {
    ORVEX_TRY(const double ea, true_to_eccentric_anomaly(true_anomaly, eccentricity));
    return eccentric_to_mean_anomaly(ea, eccentricity);
}

// --- Hyperbolic family -----------------------------------------------------------

Result<double> hyperbolic_anomaly_to_mean(double hyperbolic_anomaly, double eccentricity) {
    ORVEX_CHECK(require_hyperbolic(hyperbolic_anomaly, "hyperbolic_anomaly", eccentricity));
    // The series path applies here when e < 1.25 and |H| < 0.73.
    return finite_result(detail::hyperbolic_to_mean(hyperbolic_anomaly, eccentricity), "hyperbolic_anomaly_to_mean");
}

Result<double> hyperbolic_anomaly_to_true(double hyperbolic_anomaly, double eccentricity) {
    ORVEX_CHECK(require_hyperbolic(hyperbolic_anomaly, "hyperbolic_anomaly", eccentricity));
    const double e = eccentricity;
    // tan(nu/2) = sqrt((e+1)/(e-1)) tanh(H/2). Because |tanh| < 1, nu stays inside the asymptote:
    // for e = 2, H → ∞ gives atan(sqrt 3) = pi/3 and nu → 2pi/3 = acos(-1/2).
    const double a = std::atan(std::sqrt((e + 1.0) / (e - 1.0)) * std::tanh(hyperbolic_anomaly * 0.5));
    return finite_result(a + a, "hyperbolic_anomaly_to_true");
}

Result<double> true_to_hyperbolic_anomaly(double true_anomaly, double eccentricity) {
    ORVEX_CHECK(require_hyperbolic(true_anomaly, "true_anomaly", eccentricity));
    const double e = eccentricity;
    // Here t is tanh(H/2).
    const double t = std::sqrt((e - 1.0) / (e + 1.0)) * std::tan(true_anomaly * 0.5);
    // |tanh(H/2)| < 1: on or beyond the asymptote there is no hyperbolic anomaly.
    if (std::fabs(t) >= 1.0) {
        return CoreError::invalid("true_anomaly", "lies outside the physical hyperbolic asymptote");
    }
    // 2 atanh(t), through log1p for accuracy near t = 0. The halving and the
    // doubling are atanh's own and stay: for a subnormal log1p they round.
    const double h = 2.0 * (0.5 * std::log1p((2.0 * t) / (1.0 - t)));
    return finite_result(h, "true_to_hyperbolic_anomaly");
}

Result<double> hyperbolic_mean_to_true(double mean_anomaly, double eccentricity) {
    // The solver's Overflow and NotConverged errors pass through unchanged.
    ORVEX_TRY(const double h, hyperbolic_mean_to_anomaly(mean_anomaly, eccentricity));
    return hyperbolic_anomaly_to_true(h, eccentricity);
}

Result<double> true_to_hyperbolic_mean(double true_anomaly, double eccentricity) {
    // The asymptote's Invalid error returns before any mean anomaly is formed.
    ORVEX_TRY(const double h, true_to_hyperbolic_anomaly(true_anomaly, eccentricity));
    return hyperbolic_anomaly_to_mean(h, eccentricity);
}

Result<double> gudermannian_to_true_anomaly(double gudermannian_anomaly, double eccentricity) {
    ORVEX_CHECK(require_hyperbolic(gudermannian_anomaly, "gudermannian_anomaly", eccentricity));
    const double e = eccentricity;
    // For example, e = 2 and lambda = pi/2 give atan(sqrt 3) = pi/3, so nu = 2pi/3, which is the
    // asymptote.
    const double nu = half_angle_map(std::sqrt((e + 1.0) / (e - 1.0)), gudermannian_anomaly);
    return finite_result(nu, "gudermannian_to_true_anomaly");
}

Result<double> true_to_gudermannian_anomaly(double true_anomaly, double eccentricity) {
    ORVEX_CHECK(require_hyperbolic(true_anomaly, "true_anomaly", eccentricity));
    const double e = eccentricity;
    // With e = 2, nu = 2pi/3 maps back to lambda = pi/2. A nu beyond the asymptote is not rejected
    // here.
    const double lambda = half_angle_map(std::sqrt((e - 1.0) / (e + 1.0)), true_anomaly);
    return finite_result(lambda, "true_to_gudermannian_anomaly");
}

}  // namespace orvex
