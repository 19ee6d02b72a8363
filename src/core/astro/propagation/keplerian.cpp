#include "core/astro/propagation/keplerian.hpp"

#include <cmath>

#include "core/astro/anomalies.hpp"
#include "core/astro/element_conversions.hpp"
#include "core/astro/elements.hpp"
#include "core/astro/propagation/lagrangian.hpp"

namespace orvex {

namespace {

// The true anomaly reached after dt on an ellipse.
Result<double> advance_elliptic(double a, double e, double nu, double dt, double mu) {
    if (!std::isfinite(nu)) return CoreError::non_finite("true_anomaly");
    if (!std::isfinite(e)) return CoreError::non_finite("eccentricity");
    if (e < 0.0 || e >= 1.0) {
        return CoreError::invalid("eccentricity", "elliptic eccentricity must satisfy 0 <= e < 1");
    }
    const double e0 = 2.0 * std::atan(std::sqrt((1.0 - e) / (e + 1.0)) * std::tan(nu * 0.5));
    if (!std::isfinite(e0)) return CoreError::overflow("true_to_eccentric_anomaly");
    const double m0 = e0 - e * std::sin(e0);
    if (!std::isfinite(m0)) return CoreError::overflow("eccentric_to_mean_anomaly");
    const double m = dt * std::sqrt(mu / (a * (a * a))) + m0;
    return mean_to_true_anomaly(m, e);
}

// The true anomaly reached after dt on a hyperbola.
Result<double> advance_hyperbolic(double a, double e, double nu, double dt, double mu) {
    ORVEX_TRY(const double h0, true_to_hyperbolic_anomaly(nu, e));
    if (!std::isfinite(h0)) return CoreError::non_finite("hyperbolic_anomaly");
    if (!std::isfinite(e)) return CoreError::non_finite("eccentricity");
    if (!(e > 1.0)) {
        return CoreError::invalid("eccentricity", "hyperbolic eccentricity must satisfy e > 1");
    }
    const double n0 = e * std::sinh(h0) - h0;
    if (!std::isfinite(n0)) return CoreError::overflow("hyperbolic_anomaly_to_mean");
    const double n = dt * std::sqrt(-mu / (a * (a * a))) + n0;
    return hyperbolic_mean_to_true(n, e);
}

}  // namespace

Result<CartesianState> propagate_keplerian(const CartesianState& state, double dt, double mu) {
    ORVEX_CHECK(detail::validate_propagation_inputs(state, dt, mu));
    if (dt == 0.0) return state;

    ORVEX_TRY(ClassicalElements elements, cartesian_to_classical(state, mu));
    const double a = elements[0], e = elements[1], nu = elements[5];
    Result<double> advanced = a > 0.0 ? advance_elliptic(a, e, nu, dt, mu)
                                      : advance_hyperbolic(a, e, nu, dt, mu);
    if (!advanced.ok()) return advanced.take_error();
    elements[5] = advanced.value();
    return classical_to_cartesian_checked(elements, mu);
}

}  // namespace orvex
