// The two solvers of Kepler's equation behind the anomaly conversions:
//   elliptic:   E - e sin E = M   (M reduced to [-pi, pi]; Newton inside a
//               shrinking bisection bracket, so every iterate stays finite)
//   hyperbolic: e sinh H - H = M  (plain Newton from asinh(M / e); where that
//               wanders without converging, a bracketed Newton descent from
//               above)
#include <algorithm>
#include <array>
#include <cmath>

#include "core/astro/anomalies.hpp"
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

// Third-order series in e around E = M: a start that needs only a few
// Newton steps for small and moderate eccentricities.
double elliptic_start(double m, double s, double c, double e) {
    const double e2 = e * e;
    const double e3 = e * e2;
    return ((e * s + m) + c * (s * e2)) + (s * e3) * (1.5 * c * c - 0.5);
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
        tolerance_ = (std::fabs(m_) + 1.0) * RESIDUAL_FACTOR;
        ea_ = elliptic_start(m_, s, c, e);
    }

    bool finished() const { return finished_; }

    // One iteration. f(E) = E - e sin E - m is increasing, and
    // f(-pi) <= 0 <= f(pi): the bracket [lo, hi] always holds the root.
    void step() {
        double sin_ea;
        double cos_ea;
        platform::sin_cos(ea_, sin_ea, cos_ea);
        const double f = kernel::elliptic_kepler(ea_, sin_ea, e_, m_);
        if (std::fabs(f) <= tolerance_) {
            finished_ = true;
            return;
        }
        const double next = kernel::bracketed_step(ea_, f, kernel::elliptic_kepler_slope(cos_ea, e_), lo_, hi_);
        finished_ = step_converged(next - ea_, next);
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
    double tolerance_;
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
        const double f = kernel::hyperbolic_kepler(h, std::sinh(h), e, m);
        if (std::fabs(f) <= tolerance) return {Outcome::converged, h};
        const double step = f / kernel::hyperbolic_kepler_slope(std::cosh(h), e);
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
        const double f = kernel::hyperbolic_kepler(h, std::sinh(h), e, m);
        if (std::fabs(f) <= tolerance) return h;
        const double next = kernel::bracketed_step(h, f, kernel::hyperbolic_kepler_slope(std::cosh(h), e), lo, hi);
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
