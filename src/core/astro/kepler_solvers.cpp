// The two solvers of Kepler's equation behind the anomaly conversions:
//   elliptic:   E - e sin E = M   (M reduced to [-pi, pi]; Newton inside a
//               shrinking bisection bracket, so every iterate stays finite)
//   hyperbolic: e sinh H - H = M  (plain Newton from asinh(M / e); where that
//               wanders without converging, a bracketed Newton descent from
//               above)
#include <algorithm>
#include <cmath>

#include "core/astro/anomalies.hpp"
#include "core/astro/scalar_checks.hpp"
#include "core/constants.hpp"

namespace orvex {
namespace {

using constants::PI;
constexpr double RESIDUAL_FACTOR = 8.881784197001252e-16;  // 2^-50
constexpr double STEP_FACTOR = 4.440892098500626e-16;      // 2^-51
constexpr int MAXIMUM_ITERATIONS = 100;

bool step_converged(double step, double next) {
    return std::fabs(step) <= std::max(std::fabs(next), 1.0) * STEP_FACTOR;
}

// Third-order series in e around E = M: a start that needs only a few
// Newton steps for small and moderate eccentricities.
double elliptic_start(double m, double s, double c, double e) {
    const double e2 = e * e;
    const double e3 = e * e2;
    return ((e * s + m) + c * (s * e2)) + (s * e3) * (1.5 * c * c - 0.5);
}

}  // namespace

Result<double> mean_to_eccentric_anomaly(double mean_anomaly, double eccentricity) {
    ORVEX_CHECK(detail::require_finite(mean_anomaly, "mean_anomaly"));
    ORVEX_CHECK(detail::require_finite(eccentricity, "eccentricity"));
    ORVEX_CHECK(detail::require_elliptic_eccentricity(eccentricity));
    const double e = eccentricity;
    const double s = std::sin(mean_anomaly);
    const double c = std::cos(mean_anomaly);
    const double m = std::atan2(s, c);
    const double tolerance = (std::fabs(m) + 1.0) * RESIDUAL_FACTOR;

    // f(E) = E - e sin E - m is increasing, and f(-pi) <= 0 <= f(pi).
    double lo = -PI;
    double hi = PI;
    double ea = elliptic_start(m, s, c, e);
    for (int i = 0; i < MAXIMUM_ITERATIONS; ++i) {
        const double f = (ea - e * std::sin(ea)) - m;
        if (std::fabs(f) <= tolerance) return detail::finite_result(ea, "mean_to_eccentric_anomaly");
        if (f > 0.0) {
            hi = ea;
        } else {
            lo = ea;
        }
        double next = ea - f / (1.0 - e * std::cos(ea));
        if (!(std::isfinite(next) && lo < next && next < hi)) next = (lo + hi) * 0.5;
        if (step_converged(next - ea, next)) {
            return detail::finite_result(next, "mean_to_eccentric_anomaly");
        }
        ea = next;
    }
    return CoreError::not_converged("mean_to_eccentric_anomaly", MAXIMUM_ITERATIONS);
}

namespace {

// Plain Newton from asinh(M / e): few steps wherever it converges. An iterate
// that leaves the double range is an overflow at once. Reaching the cap
// happens for eccentricities barely above 1, where the start lies far below
// the root and the iterates wander; the caller then falls back on a
// bracketed descent.
struct HyperbolicNewton {
    enum class Outcome { converged, overflow, capped } outcome;
    double value;
};

HyperbolicNewton hyperbolic_newton(double m, double e, double tolerance) {
    using Outcome = HyperbolicNewton::Outcome;
    double h = std::asinh(m / e);
    for (int i = 0; i < MAXIMUM_ITERATIONS; ++i) {
        const double f = (e * std::sinh(h) - h) - m;
        if (std::fabs(f) <= tolerance) return {Outcome::converged, h};
        const double step = f / (e * std::cosh(h) - 1.0);
        const double next = h - step;
        if (!std::isfinite(next)) return {Outcome::overflow, next};
        if (step_converged(step, next)) return {Outcome::converged, next};
        h = next;
    }
    return {Outcome::capped, h};
}

// The same equation for M > 0, solved inside a bracket. f(H) = e sinh H - H - M
// is increasing and convex for H > 0, so Newton's method started above the
// root descends to it without overshooting. The root lies above asinh(M / e)
// and below each of cbrt(6 M) (sinh H - H >= H^3 / 6), asinh(M / (e - 1))
// (e sinh H - H >= (e - 1) sinh H) and max(2, asinh(M) + 1) (for H >= 2,
// e sinh H - H > 0.44 sinh H).
Result<double> hyperbolic_descent(double m, double e, double tolerance) {
    double lo = std::asinh(m / e);
    double hi = std::min(std::cbrt(6.0 * m), std::max(2.0, std::asinh(m) + 1.0));
    const double by_excess = std::asinh(m / (e - 1.0));
    if (by_excess < hi) hi = by_excess;
    double h = hi;
    for (int i = 0; i < MAXIMUM_ITERATIONS; ++i) {
        const double f = (e * std::sinh(h) - h) - m;
        if (std::fabs(f) <= tolerance) return h;
        if (f > 0.0) {
            hi = h;
        } else {
            lo = h;
        }
        double next = h - f / (e * std::cosh(h) - 1.0);
        if (!(std::isfinite(next) && lo < next && next < hi)) next = (lo + hi) * 0.5;
        if (step_converged(next - h, next)) return next;
        h = next;
    }
    return CoreError::not_converged("hyperbolic_mean_to_anomaly", MAXIMUM_ITERATIONS);
}

}  // namespace

Result<double> hyperbolic_mean_to_anomaly(double mean_anomaly, double eccentricity) {
    ORVEX_CHECK(detail::require_finite(mean_anomaly, "mean_anomaly"));
    ORVEX_CHECK(detail::require_finite(eccentricity, "eccentricity"));
    ORVEX_CHECK(detail::require_hyperbolic_eccentricity(eccentricity));
    const double e = eccentricity;
    const double m = mean_anomaly;
    const double tolerance = (std::fabs(m) + 1.0) * RESIDUAL_FACTOR;

    const HyperbolicNewton newton = hyperbolic_newton(m, e, tolerance);
    switch (newton.outcome) {
        case HyperbolicNewton::Outcome::converged:
            return detail::finite_result(newton.value, "hyperbolic_mean_to_anomaly");
        case HyperbolicNewton::Outcome::overflow:
            return CoreError::overflow("hyperbolic_mean_to_anomaly");
        case HyperbolicNewton::Outcome::capped:
            break;
    }
    // The root always exists (M = 0 never gets here); H is odd in M.
    ORVEX_TRY(const double h, hyperbolic_descent(std::fabs(m), e, tolerance));
    return detail::finite_result(m < 0.0 ? -h : h, "hyperbolic_mean_to_anomaly");
}

}  // namespace orvex
