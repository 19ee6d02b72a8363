// The two solvers of Kepler's equation behind the anomaly conversions:
//   elliptic:   E - e sin E = M   (M reduced to [-pi, pi]; Newton inside a
//               shrinking bisection bracket, so every iterate stays finite)
//   hyperbolic: e sinh H - H = M  (plain Newton from asinh(M / e); where that
//               wanders or leaves the double range, a bracketed Newton
//               descent from above)
//
// Both answer to a few units in the last place of the anomaly, however small:
// - below the reach of the cubic term the anomaly is M / (1 - e), or
//   M / (e - 1), to the last bit, subnormal anomalies included;
// - the residual test is relative to the anomaly: the residual is accepted
//   at (|M| + |x| slope) 2^-51, a few units in the last place of the terms
//   it balances, and never beyond the former (|M| + 1) 2^-50;
// - where the slope falls below 1/4 (e cos E or e cosh H above 3/4, the
//   orbit near a parabola and the anomaly small), E - e sin E and
//   e sinh H - H cancel most of their digits: there the residual is formed
//   as (1 - e) x + e (x - sin x) (or (e - 1) x + e (sinh x - x)) and the
//   slope as (1 - e) + e (1 - cos x) (or (e - 1) + e (cosh x - 1)), the
//   excesses by their series.
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "core/astro/anomalies.hpp"
#include "core/astro/anomaly_formulas.hpp"
#include "core/astro/scalar_checks.hpp"
#include "core/astro/two_body_kernels.hpp"
#include "core/constants.hpp"
#include "core/platform.hpp"

namespace orvex {
namespace {

using constants::PI;
constexpr double RESIDUAL_FACTOR = 8.881784197001252e-16;  // 2^-50
constexpr double STEP_FACTOR = 4.440892098500626e-16;      // 2^-51
constexpr int MAXIMUM_ITERATIONS = 100;

bool step_converged(double step, double next) { return kernel::step_settled(step, next, STEP_FACTOR, 1.0); }

using detail::SHALLOW_SLOPE;
using detail::shallow_point;
using detail::ShallowPoint;

// The smaller of the former absolute residual test and the relative one.
double residual_tolerance(double m, double x, double slope) {
    const double relative = (std::fabs(m) + std::fabs(x) * slope) * STEP_FACTOR;
    const double absolute = (std::fabs(m) + 1.0) * RESIDUAL_FACTOR;
    return relative < absolute ? relative : absolute;
}

// M / (1 - e) (elliptic, excess = 1 - e) or M / (e - 1) (hyperbolic), where
// the cubic term of Kepler's equation, e x^3 / 6, stays below 2^-54 of the
// linear one: there it is the root to within rounding. Nothing elsewhere.
std::optional<double> linear_root(double m, double e, double excess) {
    const double x = m / excess;
    if (!((e * (x * x)) / 6.0 <= excess * 0x1p-54)) return std::nullopt;
    return x;
}

// Third-order series in e around E = M: a start that needs only a few
// Newton steps for small and moderate eccentricities.
double elliptic_start(double m, double s, double c, double e) {
    const double e2 = e * e;
    const double e3 = e * e2;
    return ((e * s + m) + c * (s * e2)) + (s * e3) * (1.5 * c * c - 0.5);
}

// F(E) = E - e sin E - m and its slope 1 - e cos E, both formed without
// cancellation where the slope is shallow (then e > 3/4, so 1 - e is exact).
ShallowPoint elliptic_point(double ea, double sin_ea, double cos_ea, double e, double m) {
    const double slope = kernel::elliptic_kepler_slope(cos_ea, e);
    if (slope < SHALLOW_SLOPE) return shallow_point(ea, e, m, 1.0 - e, -1.0);
    return {kernel::elliptic_kepler(ea, sin_ea, e, m), slope};
}

// The elliptic solve, one iteration at a time. Each iteration waits on its
// sine and cosine; two independent solves stepped in turn let the processor
// overlap the two waits, with every operation of each solve unchanged.
class EllipticSolve {
public:
    // From a mean anomaly and eccentricity that have passed the checks.
    EllipticSolve(double mean_anomaly, double e) : e_(e) {
        double s;
        double c;
        platform::sin_cos(mean_anomaly, s, c);  // the same bits as sin and cos, in one call
        m_ = std::atan2(s, c);
        if (const std::optional<double> linear = linear_root(m_, e, 1.0 - e)) {
            ea_ = *linear;
            finished_ = true;
            return;
        }
        ea_ = elliptic_start(m_, s, c, e);
    }

    bool finished() const { return finished_; }

    // One iteration. f(E) = E - e sin E - m is increasing, and
    // f(-pi) <= 0 <= f(pi): the bracket [lo, hi] always holds the root.
    void step() {
        double sin_ea;
        double cos_ea;
        platform::sin_cos(ea_, sin_ea, cos_ea);
        const ShallowPoint point = elliptic_point(ea_, sin_ea, cos_ea, e_, m_);
        if (std::fabs(point.residual) <= residual_tolerance(m_, ea_, point.slope)) {
            finished_ = true;
            return;
        }
        bool newton;
        const double next = kernel::bracketed_step(ea_, point.residual, point.slope, lo_, hi_, newton);
        finished_ = kernel::step_settled(next - ea_, next, STEP_FACTOR, newton ? 1.0 : 0.0);
        ea_ = next;
        if (!finished_ && ++iterations_ == MAXIMUM_ITERATIONS) finished_ = capped_ = true;
    }

    Result<double> result() const {
        if (capped_) return CoreError::not_converged("mean_to_eccentric_anomaly", MAXIMUM_ITERATIONS);
        return detail::finite_result(ea_, "mean_to_eccentric_anomaly");
    }

private:
    double e_;
    double m_;
    double ea_;
    double lo_ = -PI;
    double hi_ = PI;
    int iterations_ = 0;
    bool finished_ = false;
    bool capped_ = false;
};

}  // namespace

Result<double> mean_to_eccentric_anomaly(double mean_anomaly, double eccentricity) {
    ORVEX_CHECK(detail::require_elliptic(mean_anomaly, "mean_anomaly", eccentricity));
    EllipticSolve solve(mean_anomaly, eccentricity);
    while (!solve.finished()) solve.step();
    return solve.result();
}

std::array<Result<double>, 2> mean_to_eccentric_anomalies(double first, double second, double eccentricity) {
    Status checked[2] = {detail::require_elliptic(first, "mean_anomaly", eccentricity),
                         detail::require_elliptic(second, "mean_anomaly", eccentricity)};
    if (!checked[0].ok() || !checked[1].ok()) {
        return {checked[0].ok() ? mean_to_eccentric_anomaly(first, eccentricity) : checked[0].take_error(),
                checked[1].ok() ? mean_to_eccentric_anomaly(second, eccentricity) : checked[1].take_error()};
    }
    EllipticSolve a(first, eccentricity);
    EllipticSolve b(second, eccentricity);
    while (!a.finished() && !b.finished()) {
        a.step();
        b.step();
    }
    while (!a.finished()) a.step();
    while (!b.finished()) b.step();
    return {a.result(), b.result()};
}

namespace {

// F(H) = e sinh H - H - m and its slope e cosh H - 1, formed without
// cancellation where the slope is shallow (then e < 5/4, so e - 1 is
// exact).
ShallowPoint hyperbolic_point(double h, double e, double m) {
    const double slope = kernel::hyperbolic_kepler_slope(std::cosh(h), e);
    if (slope < SHALLOW_SLOPE) return shallow_point(h, e, m, e - 1.0, 1.0);
    return {kernel::hyperbolic_kepler(h, std::sinh(h), e, m), slope};
}

// Plain Newton from asinh(M / e): few steps wherever it converges. Reaching
// the cap, or an iterate beyond the double range, happens for eccentricities
// barely above 1, where the start lies far below the root and the iterates
// wander or fly off; the caller then falls back on a bracketed descent.
struct HyperbolicNewton {
    bool converged;
    double value;
};

HyperbolicNewton hyperbolic_newton(double m, double e) {
    double h = std::asinh(m / e);
    for (int i = 0; i < MAXIMUM_ITERATIONS; ++i) {
        const ShallowPoint point = hyperbolic_point(h, e, m);
        if (std::fabs(point.residual) <= residual_tolerance(m, h, point.slope)) return {true, h};
        const double step = point.residual / point.slope;
        const double next = h - step;
        if (!std::isfinite(next)) return {false, next};
        if (step_converged(step, next)) return {true, next};
        h = next;
    }
    return {false, h};
}

// The same equation for M > 0, solved inside a bracket. f(H) = e sinh H - H - M
// is increasing and convex for H > 0, so Newton's method started above the
// root descends to it without overshooting. The root lies above asinh(M / e)
// and below each of cbrt(6 M) (sinh H - H >= H^3 / 6), asinh(M / (e - 1))
// (e sinh H - H >= (e - 1) sinh H) and max(2, asinh(M) + 1) (for H >= 2,
// e sinh H - H > 0.44 sinh H).
Result<double> hyperbolic_descent(double m, double e) {
    double lo = std::asinh(m / e);
    double hi = std::min(std::cbrt(6.0 * m), std::max(2.0, std::asinh(m) + 1.0));
    const double by_excess = std::asinh(m / (e - 1.0));
    if (by_excess < hi) hi = by_excess;
    double h = hi;
    for (int i = 0; i < MAXIMUM_ITERATIONS; ++i) {
        const ShallowPoint point = hyperbolic_point(h, e, m);
        if (std::fabs(point.residual) <= residual_tolerance(m, h, point.slope)) return h;
        bool newton;
        const double next = kernel::bracketed_step(h, point.residual, point.slope, lo, hi, newton);
        if (kernel::step_settled(next - h, next, STEP_FACTOR, newton ? 1.0 : 0.0)) return next;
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
    if (const std::optional<double> linear = linear_root(m, e, e - 1.0)) {
        return detail::finite_result(*linear, "hyperbolic_mean_to_anomaly");
    }

    const HyperbolicNewton newton = hyperbolic_newton(m, e);
    if (newton.converged) return detail::finite_result(newton.value, "hyperbolic_mean_to_anomaly");
    // The root always exists (M = 0 never gets here); H is odd in M.
    ORVEX_TRY(const double h, hyperbolic_descent(std::fabs(m), e));
    return detail::finite_result(m < 0.0 ? -h : h, "hyperbolic_mean_to_anomaly");
}

}  // namespace orvex
