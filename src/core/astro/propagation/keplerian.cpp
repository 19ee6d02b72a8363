#include "core/astro/propagation/keplerian.hpp"

#include <cmath>

#include "core/astro/anomalies.hpp"
#include "core/astro/anomaly_formulas.hpp"
#include "core/astro/element_conversions.hpp"
#include "core/astro/elements.hpp"
#include "core/astro/propagation/two_body.hpp"
#include "core/astro/scalar_checks.hpp"

namespace orvex {

namespace {

// The true anomaly reached after dt: the mean anomaly advanced at the mean
// motion, on an ellipse (a > 0) or a hyperbola. The conversions of
// true_to_mean_anomaly and true_to_hyperbolic_mean, with their checks where
// they can fail: on an ellipse E lies within (-pi, pi) and M within pi + 1.
Result<double> advance_true_anomaly(double a, double e, double nu, double dt, double mu) {
    if (a > 0.0) {
        ORVEX_CHECK(detail::require_elliptic(nu, "true_anomaly", e));
        const double m0 = detail::eccentric_to_mean(detail::true_to_eccentric(nu, e), e);
        return mean_to_true_anomaly(dt * std::sqrt(mu / (a * (a * a))) + m0, e);
    }
    ORVEX_TRY(const double h0, true_to_hyperbolic_anomaly(nu, e));
    const double n0 = detail::hyperbolic_to_mean(h0, e);
    if (!std::isfinite(n0)) return CoreError::overflow("hyperbolic_anomaly_to_mean");
    return hyperbolic_mean_to_true(dt * std::sqrt(-mu / (a * (a * a))) + n0, e);
}

// The propagation of a validated state over dt != 0, in the units it is
// given in.
Result<CartesianState> propagate_as_given(const CartesianState& state, double mu, double dt) {
    ORVEX_TRY(ClassicalElements elements, cartesian_to_classical(state, mu));
    const double a = elements[0], e = elements[1], nu = elements[5];
    ORVEX_TRY(elements[5], advance_true_anomaly(a, e, nu, dt, mu));
    return classical_to_cartesian_checked(elements, mu);
}

}  // namespace

// Validated in the caller's units, as by every analytic propagator, then
// propagated in units of the problem's own, whose length scale is the initial
// radius: its elements and mean motion are then in range whatever the
// caller's units (an orbit with |a| beyond about 1e102 initial radii, whose
// mean motion leaves the range, is an extreme of its own). An answer that
// cannot be held overflows as the final conversion does.
Result<CartesianState> propagate_keplerian(const CartesianState& state, double dt, double mu) {
    ORVEX_CHECK(detail::validate_propagation_inputs(state, dt, mu));
    if (dt == 0.0) return state;
    return detail::state_in_own_units(propagate_as_given, detail::answer_out(detail::STATE_DIMENSIONS, "classical_to_cartesian"),
                                      state, mu, dt);
}

}  // namespace orvex
