#include "core/astro/propagation/keplerian.hpp"

#include <cmath>

#include "core/astro/anomalies.hpp"
#include "core/astro/element_conversions.hpp"
#include "core/astro/elements.hpp"
#include "core/astro/propagation/lagrangian.hpp"

namespace orvex {

namespace {

// The true anomaly reached after dt: the mean anomaly advanced at the mean
// motion, on an ellipse (a > 0) or a hyperbola.
Result<double> advance_true_anomaly(double a, double e, double nu, double dt, double mu) {
    if (a > 0.0) {
        ORVEX_TRY(const double m0, true_to_mean_anomaly(nu, e));
        return mean_to_true_anomaly(dt * std::sqrt(mu / (a * (a * a))) + m0, e);
    }
    ORVEX_TRY(const double n0, true_to_hyperbolic_mean(nu, e));
    return hyperbolic_mean_to_true(dt * std::sqrt(-mu / (a * (a * a))) + n0, e);
}

}  // namespace

Result<CartesianState> propagate_keplerian(const CartesianState& state, double dt, double mu) {
    ORVEX_CHECK(detail::validate_propagation_inputs(state, dt, mu));
    if (dt == 0.0) return state;

    ORVEX_TRY(ClassicalElements elements, cartesian_to_classical(state, mu));
    const double a = elements[0], e = elements[1], nu = elements[5];
    ORVEX_TRY(elements[5], advance_true_anomaly(a, e, nu, dt, mu));
    return classical_to_cartesian_checked(elements, mu);
}

}  // namespace orvex
