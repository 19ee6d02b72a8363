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

// --- Kepler's equation near a parabola ---------------------------------------
// Where the slope 1 - e cos E (or e cosh H - 1) falls below 1/4, the anomaly is
// small and E - e sin E (or e sinh H - H) cancels most of its digits. There
// the equation is formed as (1 - e) x + e (x - sin x) (or (e - 1) x +
// e (sinh x - x)) and its slope as (1 - e) + e (1 - cos x) (or (e - 1) +
// e (cosh x - 1)), the excesses by their series, whose terms all keep their
// digits.
inline constexpr double SHALLOW_SLOPE = 0.25;
// |x| within which the series below hold (a slope below 1/4 puts x there).
inline constexpr double SHALLOW_REACH = 0.73;

// (x - sin x) / x^3 and (sinh x - x) / x^3 as series in z = x^2: 1/3! -+ z/5!
// + z^2/7! ..., to 1/17!, beyond which the terms fall below 2^-60 of the
// first for |x| <= 0.73.
inline constexpr double ODD_FACTORIALS[] = {1.0 / 6.0,
                                            1.0 / 120.0,
                                            1.0 / 5040.0,
                                            1.0 / 362880.0,
                                            1.0 / 39916800.0,
                                            1.0 / 6227020800.0,
                                            1.0 / 1307674368000.0,
                                            1.0 / 355687428096000.0};

// (1 - cos x) / x^2 and (cosh x - 1) / x^2 likewise: 1/2! -+ z/4! ..., to 1/16!.
inline constexpr double EVEN_FACTORIALS[] = {1.0 / 2.0,
                                             1.0 / 24.0,
                                             1.0 / 720.0,
                                             1.0 / 40320.0,
                                             1.0 / 3628800.0,
                                             1.0 / 479001600.0,
                                             1.0 / 87178291200.0,
                                             1.0 / 20922789888000.0};

// The sum of coefficients[k] t^k.
inline double kepler_series(const double (&coefficients)[8], double t) noexcept {
    double sum = coefficients[7];
    for (int k = 6; k >= 0; --k) sum = coefficients[k] + t * sum;
    return sum;
}

// Kepler's equation less m, and its slope, at a small anomaly x near a
// parabola: `excess` is 1 - e (elliptic, sign -1) or e - 1 (hyperbolic,
// sign +1), exact for the eccentricities within 1/2 of 1 that need this.
struct ShallowPoint {
    double residual;
    double slope;
};

inline ShallowPoint shallow_point(double x, double e, double m, double excess, double sign) noexcept {
    const double z = x * x;
    const double t = sign * z;
    const double residual = (excess * x + e * ((x * z) * kepler_series(ODD_FACTORIALS, t))) - m;
    const double slope = excess + e * (z * kepler_series(EVEN_FACTORIALS, t));
    return {residual, slope};
}

// M = E - e sin E; near a parabola (e above 3/4 and E within the series'
// reach) from the excess of E over its sine.
inline double eccentric_to_mean(double eccentric_anomaly, double e) noexcept {
    if (e > 0.75 && std::fabs(eccentric_anomaly) < SHALLOW_REACH) {
        return shallow_point(eccentric_anomaly, e, 0.0, 1.0 - e, -1.0).residual;
    }
    return kernel::elliptic_mean_anomaly(eccentric_anomaly, std::sin(eccentric_anomaly), e);
}

// M = e sinh H - H; near a parabola (e below 5/4 and H within the series'
// reach) from the excess of sinh H over H.
inline double hyperbolic_to_mean(double hyperbolic_anomaly, double e) noexcept {
    if (e < 1.25 && std::fabs(hyperbolic_anomaly) < SHALLOW_REACH) {
        return shallow_point(hyperbolic_anomaly, e, 0.0, e - 1.0, 1.0).residual;
    }
    return kernel::hyperbolic_mean_anomaly(hyperbolic_anomaly, std::sinh(hyperbolic_anomaly), e);
}

}  // namespace orvex::detail
