// The closed forms behind the anomaly conversions, unchecked: the checked
// conversions of anomalies.hpp run them, and so do callers that have checked
// the inputs once for several steps (the Keplerian propagator).
#pragma once

#include <cmath>

#include "core/astro/two_body_kernels.hpp"

namespace orvex::detail {

// 2 atan(factor tan(angle / 2)), the doubled arctangent formed as a sum.
inline double half_angle_map(double factor, double angle) noexcept {
    const double a = std::atan(factor * std::tan(angle * 0.5));
    return a + a;
}

// E from nu on an ellipse.
inline double true_to_eccentric(double true_anomaly, double e) noexcept {
    return half_angle_map(std::sqrt((1.0 - e) / (e + 1.0)), true_anomaly);
}

// M = E - e sin E.
inline double eccentric_to_mean(double eccentric_anomaly, double e) noexcept {
    return kernel::elliptic_mean_anomaly(eccentric_anomaly, std::sin(eccentric_anomaly), e);
}

// M = e sinh H - H.
inline double hyperbolic_to_mean(double hyperbolic_anomaly, double e) noexcept {
    return kernel::hyperbolic_mean_anomaly(hyperbolic_anomaly, std::sinh(hyperbolic_anomaly), e);
}

}  // namespace orvex::detail
