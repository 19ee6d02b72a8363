#include "lambert.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/astro/own_units.hpp"
#include "core/constants.hpp"

namespace orvex {

namespace {

using constants::PI;
using constants::TWO_PI;
constexpr double TWO_THIRDS = 0.6666666666666666;
constexpr double LN_2 = 0.6931471805599453;

constexpr std::uint64_t HOUSEHOLDER_STEPS = 15;
constexpr int HALLEY_STEPS = 13;
constexpr int BISECTION_STEPS = 60;
constexpr std::uint64_t SERIES_TERMS = 10000;

constexpr double ZERO_REVOLUTION_TOLERANCE = 1e-05;
constexpr double MULTI_REVOLUTION_TOLERANCE = 1e-08;

// Beyond this rho^2 the chord is nearly ||r1| - |r2||: a nearly zero or full
// turn between radii that differ (or radii far apart), where rho and sigma
// are taken from the positions themselves (see set_chord_legs).
constexpr double FLAT_TRIANGLE_RHO2 = 0.875;

// NaN passes through unchanged.
double clamp_unit(double v) {
    if (v < -1.0) return -1.0;
    if (v > 1.0) return 1.0;
    return v;
}

// A float truncated to an unsigned count: NaN and negatives give 0, values
// beyond the range the largest count.
std::uint64_t saturating_count(double v) {
    if (!(v > 0.0)) return 0;
    if (v >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(v);
}

// 2F1(3, 1; 5/2; s), summed from its power series.
Result<double> hypergeometric(double s) {
    double sum = 1.0;
    double term = 1.0;
    for (std::uint64_t k = 0; k < SERIES_TERMS; ++k) {
        const double ratio = static_cast<double>((k + 3) * (k + 1)) / (static_cast<double>(k) + 2.5);
        term = term * ((s * ratio) / static_cast<double>(k + 1));
        sum = sum + term;
        if (std::fabs(term) <= 1e-11) {
            if (!std::isfinite(sum)) return CoreError::overflow("LambertProblem::hypergeometric");
            return sum;
        }
    }
    return CoreError::not_converged("LambertProblem::hypergeometric", SERIES_TERMS);
}

// Lagrange's form of the time of flight, for x a little away from 1, where
// the other two forms lose accuracy.
Result<double> time_of_flight_lagrange(std::uint64_t revolutions, double lambda, double x) {
    const double a = 1.0 / (1.0 - x * x);
    double t;
    if (a > 0.0) {
        const double alpha = 2.0 * std::acos(clamp_unit(x));
        double beta = 2.0 * std::asin(std::min(std::fabs(lambda) / std::sqrt(a), 1.0));
        if (lambda < 0.0) beta = -beta;
        t = (std::pow(a, 1.5) *
             ((alpha - std::sin(alpha)) - (beta - std::sin(beta)) + static_cast<double>(revolutions) * TWO_PI)) *
            0.5;
    } else {
        const double alpha = 2.0 * std::acosh(x);
        double beta = 2.0 * std::asinh(std::sqrt(-(lambda * lambda) / a));
        if (lambda < 0.0) beta = -beta;
        t = (-(a * std::sqrt(-a)) * ((beta - std::sinh(beta)) - (alpha - std::sinh(alpha)))) * 0.5;
    }
    if (!std::isfinite(t)) return CoreError::overflow("LambertProblem::time_of_flight_lagrange");
    return t;
}

// T(x) grows without bound as x -> -1, like (1 + x)^(-3/2): the long flights.
// Far up that wall, where T is many times the target, the cubic model of a
// Householder step fails and the step can land at x <= -1, outside the
// domain. It is then retaken as one Newton step on ln T against ln(1 + x),
// along which the wall is nearly straight; where T does not rise towards -1
// the retaken step halves the distance to -1 instead. dt is dT/dx at x.
Result<double> power_law_step(double x, double t, double dt, double target_time) {
    const double w = 1.0 + x;
    const double slope = w * dt / t;
    const double x_new = slope < 0.0 ? -1.0 + w * std::exp(std::log(target_time / t) / slope) : -1.0 + w * 0.5;
    if (!std::isfinite(x_new)) return CoreError::overflow("LambertProblem::householder");
    return x_new;
}

// v / n, component by component.
Vector3 scaled(const Vector3& v, double n) { return {v[0] / n, v[1] / n, v[2] / n}; }

// cross(a, b) and its norm, as normalized_vector(cross(a, b)) takes them.
struct Normal {
    Vector3 c;
    double n;
};
Normal cross_and_norm(const Vector3& a, const Vector3& b) {
    const Vector3 c{
        std::fma(a[1], b[2], -(a[2] * b[1])),
        std::fma(a[2], b[0], -(a[0] * b[2])),
        std::fma(a[0], b[1], -(a[1] * b[0])),
    };
    return {c, std::hypot(std::hypot(c[0], c[1]), c[2])};
}

// normalized_vector(cross(a, b)) for unit vectors a and b: the same
// arithmetic, without the finiteness tests that unit operands cannot fail.
Result<Vector3> unit_normal(const Vector3& a, const Vector3& b) {
    const auto [c, n] = cross_and_norm(a, b);
    if (n == 0.0) return CoreError::singular_geometry("normalize");
    return scaled(c, n);
}

// The unit normal of the transfer plane, from the radial directions u1 and
// u2; refused when the positions lie on one line through the centre, or so
// near it that rounding alone would pick the plane. For exactly
// (anti)parallel directions the computed |u1 x u2| is rounding only: each
// component of u1 and u2 rounds once in the division (at most u = 2^-53 off
// the line each; the norm's own error moves them along it), the products of
// the cross product once more (at most u in all), and positions meant to be
// on the line, each rounded once itself, add u each: 5u at most. Refusing
// below 8u = 4 eps leaves every transfer angle farther than about 1e-15 rad
// from 0 or pi to the solver, as before.
Result<Vector3> transfer_normal(const Vector3& u1, const Vector3& u2) {
    constexpr double ON_ONE_LINE = 4.0 * std::numeric_limits<double>::epsilon();
    const auto [c, n] = cross_and_norm(u1, u2);
    if (n < ON_ONE_LINE) {
        return CoreError::refusal("LambertProblem::transfer_plane", Reason::CollinearPositions);
    }
    return scaled(c, n);
}

// What the velocity reconstruction needs of the construction.
struct Geometry {
    double r1;
    double r2;
    Vector3 ir1;
    Vector3 ir2;
    Vector3 it1;  // signs already set for the direction of motion
    Vector3 it2;
    double rho;    // (|r1| - |r2|) / c
    double sigma;  // sqrt(1 - rho^2)
};

// Sets rho and sigma, the legs of the right triangle whose hypotenuse is the
// chord: c^2 = (|r1| - |r2|)^2 + |r1| |r2| |ir1 - ir2|^2. Where that triangle
// is flat (rho^2 near 1), 1 - rho^2 from the norms is a difference of nearly
// equal numbers, decided by their roundings rather than by the problem:
// sigma would be off by about eps / sigma where one rounding of the positions
// moves it by about eps, and within about 1e-7 rad of a zero turn 1 - rho^2
// would even round below 0. There the legs come from the positions:
// |r1| - |r2| as (r1 - r2) . (r1 + r2) / (|r1| + |r2|), which the rounding of
// the norms does not touch, and sqrt(|r1| |r2|) |ir1 - ir2|, as exact as the
// directions are; both are divided by their own hypotenuse, so that
// rho^2 + sigma^2 = 1 holds as the velocity formulas assume. (Legs that
// underflow to nothing, at scales near the smallest doubles, leave the norms'
// form in place.)
void set_chord_legs(Geometry& g, const Vector3& r1, const Vector3& r2, double c) {
    const double rho = (g.r1 - g.r2) / c;
    if (rho * rho > FLAT_TRIANGLE_RHO2) {
        const double sum = g.r1 + g.r2;
        const Vector3 difference{r1[0] - r2[0], r1[1] - r2[1], r1[2] - r2[2]};
        const Vector3 scaled_sum{(r1[0] + r2[0]) / sum, (r1[1] + r2[1]) / sum, (r1[2] + r2[2]) / sum};
        const double radial_leg =
            (difference[0] * scaled_sum[0] + difference[1] * scaled_sum[1]) + difference[2] * scaled_sum[2];
        const double tangential_leg =
            kernels::norm(Vector3{g.ir1[0] - g.ir2[0], g.ir1[1] - g.ir2[1], g.ir1[2] - g.ir2[2]}) *
            (std::sqrt(g.r1) * std::sqrt(g.r2));
        const double hypotenuse = std::hypot(radial_leg, tangential_leg);
        if (hypotenuse > 0.0) {
            g.rho = radial_leg / hypotenuse;
            g.sigma = tangential_leg / hypotenuse;
            return;
        }
    }
    g.rho = rho;
    g.sigma = std::sqrt(std::max(1.0 - rho * rho, 0.0));
}

// The two velocities of the branch at x, for the geometry parameter lambda
// and the semi-perimeter s.
Result<LambertSolution> velocity_reconstruction(const Geometry& g, double lambda, double mu, double s, double x,
                                                std::uint64_t iterations, std::uint64_t revolutions,
                                                LambertPath path) {
    const double lambda2 = lambda * lambda;
    const double gamma = std::sqrt((mu * s) * 0.5);
    const double rho = g.rho;
    const double sigma = g.sigma;
    const double y = std::sqrt((1.0 - lambda2) + x * (x * lambda2));

    const double vr1 = gamma * ((lambda * y - x) - rho * (lambda * y + x)) / g.r1;
    const double vr2 = -gamma * ((lambda * y - x) + rho * (lambda * y + x)) / g.r2;
    const double vt = (lambda * x + y) * (gamma * sigma);
    const double vt1 = vt / g.r1;
    const double vt2 = vt / g.r2;

    LambertSolution solution;
    for (std::size_t k = 0; k < 3; ++k) {
        solution.departure_velocity[k] = vr1 * g.ir1[k] + vt1 * g.it1[k];
        solution.arrival_velocity[k] = vr2 * g.ir2[k] + vt2 * g.it2[k];
    }
    if (!all_finite(solution.departure_velocity) || !all_finite(solution.arrival_velocity)) {
        return CoreError::overflow("LambertProblem::velocity_reconstruction");
    }
    solution.x = x;
    solution.iterations = iterations;
    solution.revolutions = revolutions;
    solution.path = path;
    return solution;
}

// Initial guess of the zero-revolution branch.
double zero_revolution_guess(double t, double t00, double q, double lambda) {
    if (t >= t00) return -(t - t00) / ((t - t00) + 4.0);
    const double t1 = (1.0 - q * lambda) * TWO_THIRDS;
    if (t <= t1) return t1 * (t1 - t) / (t * ((1.0 - q * (q * lambda)) * 0.4)) + 1.0;
    return std::pow(t / t00, LN_2 / std::log(t1 / t00)) - 1.0;
}

// The minimum time of `revolutions` revolutions by bisection on the sign of
// dT/dx, which is negative left of the minimum and positive right of it.
Result<double> minimum_time_by_bisection(std::uint64_t revolutions, double lambda) {
    double lo = -1.0;
    double hi = 1.0;
    for (int step = 0; step < BISECTION_STEPS; ++step) {
        const double mid = 0.5 * (lo + hi);
        ORVEX_TRY(const double t, LambertProblem::time_of_flight(revolutions, lambda, mid));
        if (LambertProblem::time_derivatives(lambda, mid, t).first < 0.0) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return LambertProblem::time_of_flight(revolutions, lambda, 0.5 * (lo + hi));
}

// Whether `revolutions` revolutions still fit in the time t: Halley's method
// finds the x of minimum time, and the count drops by one when that minimum
// exceeds t. Close to a full turn (lambda near -1) T is concave at the start
// x = 0 and a Halley step can leave (-1, 1), where T is not the time of these
// revolutions; the minimum is then bracketed instead.
Result<std::uint64_t> feasible_revolutions(std::uint64_t revolutions, double lambda, double t, double t00) {
    const double m = static_cast<double>(revolutions);
    if (revolutions == 0 || !(t < m * PI + t00)) return revolutions;
    double x_prev = 0.0;
    double t_cur = m * PI + t00;
    for (int step = 0; step < HALLEY_STEPS; ++step) {
        const auto d = LambertProblem::time_derivatives(lambda, x_prev, t_cur);
        const double x_new =
            d.first != 0.0 ? x_prev - d.first * d.second / (d.second * d.second + d.first * d.third * (-0.5))
                           : x_prev;
        if (std::fabs(x_prev - x_new) < 1e-13) break;
        if (!(std::fabs(x_new) < 1.0)) {
            ORVEX_TRY(t_cur, minimum_time_by_bisection(revolutions, lambda));
            break;
        }
        ORVEX_TRY(t_cur, LambertProblem::time_of_flight(revolutions, lambda, x_new));
        x_prev = x_new;
    }
    return t_cur > t ? revolutions - 1 : revolutions;
}

}  // namespace

const char* lambert_path_name(LambertPath path) noexcept {
    switch (path) {
        case LambertPath::Zero: return "zero";
        case LambertPath::Left: return "left";
        case LambertPath::Right: return "right";
    }
    return "zero";
}

std::optional<LambertPath> lambert_path_from_name(std::string_view name) noexcept {
    for (const LambertPath path : {LambertPath::Zero, LambertPath::Left, LambertPath::Right}) {
        if (name == lambert_path_name(path)) return path;
    }
    return std::nullopt;
}

Result<LambertSolution> restore_lambert_solution(const Vector3& departure_velocity, const Vector3& arrival_velocity,
                                                 double x, std::uint64_t iterations, std::uint64_t revolutions,
                                                 std::string_view path_name) {
    if (!all_finite(departure_velocity)) return CoreError::non_finite("departure_velocity");
    if (!all_finite(arrival_velocity)) return CoreError::non_finite("arrival_velocity");
    if (!std::isfinite(x)) return CoreError::non_finite("x");
    // Every converged step lands above -1 (a step to -1 or below is retaken).
    if (!(x > -1.0)) return CoreError::invalid("x", "must be greater than -1");
    if (iterations < 1 || iterations > HOUSEHOLDER_STEPS) return CoreError::invalid("iterations", "must be in 1..=15");
    if (revolutions > LAMBERT_MAXIMUM_REVOLUTIONS) {
        return CoreError::invalid("revolutions", "must not exceed 100000");
    }
    const auto path = lambert_path_from_name(path_name);
    if (!path) return CoreError::invalid("path", "must be 'zero', 'left', or 'right'");
    if ((*path == LambertPath::Zero) != (revolutions == 0)) {
        return CoreError::invalid("path", "must be 'zero' for zero revolutions and 'left' or 'right' otherwise");
    }
    return LambertSolution{departure_velocity, arrival_velocity, x, iterations, revolutions, *path};
}

Result<double> LambertProblem::time_of_flight(std::uint64_t revolutions, double lambda, double x) {
    const double d = std::fabs(x - 1.0);
    if (d >= 0.01 && d < 0.2) return time_of_flight_lagrange(revolutions, lambda, x);

    const double m = static_cast<double>(revolutions);
    const double e = x * x - 1.0;
    const double y = std::sqrt((lambda * lambda) * e + 1.0);
    double t;
    if (d < 0.01) {
        // Near x = 1 (parabolic) the closed forms cancel; sum the series.
        const double eta = y - lambda * x;
        const double s1 = ((1.0 - lambda) - x * eta) * 0.5;
        ORVEX_TRY(const double f, hypergeometric(s1));
        t = m * PI / std::pow(std::fabs(e), 1.5) +
            (4.0 * lambda * eta + eta * (eta * eta) * (f * 1.3333333333333333)) * 0.5;
    } else {
        const double g = x * y - lambda * e;
        const double w = std::sqrt(std::fabs(e));
        const double psi = e < 0.0 ? m * PI + std::acos(clamp_unit(g)) : std::log(w * (y - lambda * x) + g);
        t = ((x - lambda * y) - psi / w) / e;
    }
    if (!std::isfinite(t)) return CoreError::overflow("LambertProblem::time_of_flight");
    return t;
}

LambertTimeDerivatives LambertProblem::time_derivatives(double lambda, double x, double t) {
    const double lambda2 = lambda * lambda;
    const double u = 1.0 - x * x;
    const double y = std::sqrt(1.0 - lambda2 * u);
    const double lambda3 = lambda * lambda2;
    const double y3 = y * (y * y);
    const double y5 = y * ((y * y) * (y * y));
    const double dt = ((3.0 * t * x - 2.0) + 2.0 * lambda3 * x / y) / u;
    const double ddt = ((3.0 * t + 5.0 * x * dt) + 2.0 * (1.0 - lambda2) * lambda3 / y3) / u;
    const double dddt = ((8.0 * dt + 7.0 * x * ddt) - 6.0 * (1.0 - lambda2) * lambda2 * lambda3 * x / y5) / u;
    return {dt, ddt, dddt};
}

Result<LambertHouseholderResult> LambertProblem::householder(std::uint64_t revolutions, double lambda,
                                                             double target_time, double x0,
                                                             double tolerance) {
    double x = x0;
    for (std::uint64_t step = 1; step <= HOUSEHOLDER_STEPS; ++step) {
        ORVEX_TRY(const double t, time_of_flight(revolutions, lambda, x));
        const auto d = time_derivatives(lambda, x, t);
        const double delta = t - target_time;
        const double x_new = x - delta * (d.first * d.first + (delta * d.second) * (-0.5)) /
                                     (d.first * (d.first * d.first - delta * d.second) +
                                      (delta * (delta * d.third)) / 6.0);
        if (!std::isfinite(x_new)) return CoreError::overflow("LambertProblem::householder");
        if (x_new <= -1.0) {
            // Retaken. Its size says nothing of convergence (1 + x may be
            // below the absolute tolerance), so the new point is iterated on.
            ORVEX_TRY(x, power_law_step(x, t, d.first, target_time));
            continue;
        }
        if (std::fabs(x - x_new) <= tolerance) return LambertHouseholderResult{x_new, step};
        x = x_new;
    }
    return CoreError::not_converged("LambertProblem::householder", HOUSEHOLDER_STEPS);
}

namespace {

// The construction in the units the inputs are given in, its branches
// handed in order to `keep`: keep.start(chord, semi_perimeter, lambda,
// branches) once the number of branches is known, then keep.add(solution)
// for each.
template <class Keep>
Status solve_as_given(const Vector3& r1, const Vector3& r2, double time, double mu, bool clockwise,
                      std::uint64_t maximum_revolutions, Keep& keep) {
    if (!all_finite(r1) || !all_finite(r2)) return CoreError::non_finite("position").because(Reason::NonFinitePosition);
    if (!std::isfinite(time)) return CoreError::non_finite("time").because(Reason::NonFiniteTime);
    if (!std::isfinite(mu)) return CoreError::non_finite("mu");
    if (time <= 0.0 || mu <= 0.0) {
        // The scan checks mu for all its cells, so there it is the time.
        return CoreError::invalid("time/mu", "must be greater than zero").because(Reason::NonPositiveTime);
    }

    Geometry g;
    ORVEX_TRY(g.r1, norm(r1));
    ORVEX_TRY(g.r2, norm(r2));
    if (g.r1 == 0.0 || g.r2 == 0.0) {
        return CoreError::singular_geometry("LambertProblem::new").because(Reason::DegeneratePositions);
    }
    ORVEX_TRY(const double c, norm(Vector3{r2[0] - r1[0], r2[1] - r1[1], r2[2] - r1[2]}));
    if (c == 0.0) return CoreError::singular_geometry("LambertProblem::new").because(Reason::DegeneratePositions);

    // The radial directions divide by the norms just taken, exactly as
    // normalized_vector would, which cannot fail for a finite non-zero norm.
    g.ir1 = scaled(r1, g.r1);
    g.ir2 = scaled(r2, g.r2);
    ORVEX_TRY(const Vector3 ih, transfer_normal(g.ir1, g.ir2));
    // The prograde sense is taken about +z; a plane containing the z axis has none.
    if (ih[2] == 0.0) {
        return CoreError::singular_geometry("LambertProblem::automatic_direction").because(Reason::PolarPlane);
    }
    ORVEX_TRY(g.it1, unit_normal(ih, g.ir1));
    ORVEX_TRY(g.it2, unit_normal(ih, g.ir2));
    set_chord_legs(g, r1, r2, c);

    const double s = (g.r2 + (g.r1 + c)) * 0.5;
    // Within about 1e-7 rad of a half turn c can round just above R1 + R2,
    // and q to a small negative number.
    const double q = std::max(1.0 - c / s, 0.0);
    double lambda = std::sqrt(q);
    const bool retrograde_normal = ih[2] < 0.0;
    if (retrograde_normal != clockwise) {
        lambda = -lambda;
        for (std::size_t k = 0; k < 3; ++k) {
            g.it1[k] = -g.it1[k];
            g.it2[k] = -g.it2[k];
        }
    }
    const double t = time * std::sqrt((mu + mu) / (s * (s * s)));

    std::uint64_t revolutions = std::min(maximum_revolutions, saturating_count(t / PI));
    if (revolutions > LAMBERT_MAXIMUM_REVOLUTIONS) {
        return CoreError::invalid("maximum_revolutions", "must not exceed 100000").because(Reason::TooManyRevolutions);
    }
    const double t00 = std::acos(lambda) + lambda * std::sqrt(1.0 - q);
    ORVEX_TRY(revolutions, feasible_revolutions(revolutions, lambda, t, t00));

    keep.start(c, s, lambda, 1 + 2 * revolutions);
    const auto reconstruct = [&](const LambertHouseholderResult& branch, std::uint64_t i, LambertPath path) -> Status {
        ORVEX_TRY(const LambertSolution solution,
                  velocity_reconstruction(g, lambda, mu, s, branch.x, branch.iterations, i, path));
        keep.add(solution);
        return ok_status();
    };

    // For T beyond about 7e16 the guess rounds to x = -1 itself, where no
    // time is defined; the iteration starts at the nearest point inside.
    const double x0 = std::max(zero_revolution_guess(t, t00, q, lambda), std::nextafter(-1.0, 0.0));
    ORVEX_TRY(const auto zero, LambertProblem::householder(0, lambda, t, x0, ZERO_REVOLUTION_TOLERANCE));
    ORVEX_CHECK(reconstruct(zero, 0, LambertPath::Zero));

    for (std::uint64_t i = 1; i <= revolutions; ++i) {
        const double k_left = std::pow(static_cast<double>(i + 1) * PI / (t * 8.0), TWO_THIRDS);
        ORVEX_TRY(const auto left, LambertProblem::householder(i, lambda, t, (k_left - 1.0) / (k_left + 1.0),
                                                               MULTI_REVOLUTION_TOLERANCE));
        ORVEX_CHECK(reconstruct(left, i, LambertPath::Left));
        const double k_right = std::pow(t * 8.0 / (static_cast<double>(i) * PI), TWO_THIRDS);
        ORVEX_TRY(const auto right, LambertProblem::householder(i, lambda, t, (k_right - 1.0) / (k_right + 1.0),
                                                                MULTI_REVOLUTION_TOLERANCE));
        ORVEX_CHECK(reconstruct(right, i, LambertPath::Right));
    }
    return ok_status();
}

// Keeps every branch, as a LambertProblem of the inputs as solved.
struct KeepProblem {
    LambertProblem problem;

    void start(double chord, double semi_perimeter, double lambda, std::uint64_t branches) {
        problem.chord = chord;
        problem.semi_perimeter = semi_perimeter;
        problem.lambda = lambda;
        problem.solutions.reserve(branches);
    }
    void add(const LambertSolution& solution) { problem.solutions.push_back(solution); }
};

// Keeps the branch at `index` only, in `out`, and the largest velocity
// component of all branches: the one that leaves the doubles first, if any
// does, when the velocities are brought back from units of the problem's own.
struct KeepBranch {
    std::uint64_t index;
    LambertBranch* out;
    std::uint64_t seen = 0;
    double largest_speed = 0.0;

    void start(double, double, double, std::uint64_t) {}
    void add(const LambertSolution& solution) {
        if (seen++ == index) {
            out->solution = solution;
            out->found = true;
        }
        largest_speed = std::max({largest_speed, detail::largest_magnitude(solution.departure_velocity),
                                  detail::largest_magnitude(solution.arrival_velocity)});
    }
};

// The units of the problem's own: lengths near its larger position
// component (within sqrt(3) of its larger radius; the semi-perimeter lies
// between that radius and twice it), mu near 1; there the nondimensional time
// is the time itself. Inputs that the construction refuses (a chord that
// cannot be held among them) stay in the caller's units, where the
// construction reports them as it always has. Formed without roots or calls:
// every problem takes this test.
detail::OwnUnits lambert_units(const Vector3& r1, const Vector3& r2, double mu) {
    constexpr double HALF_LARGEST = 0.5 * std::numeric_limits<double>::max();
    if (!all_finite(r1) || !all_finite(r2)) return {};
    for (std::size_t k = 0; k < 3; ++k) {
        if (!(std::fabs(r2[k] - r1[k]) < HALF_LARGEST)) return {};
    }
    return detail::own_units(std::max(detail::largest_magnitude(r1), detail::largest_magnitude(r2)), mu);
}

// A problem solved in own units, brought back: the chord, the
// semi-perimeter and every velocity scaled back exactly (the problem holds
// the inputs as given from the start). The solver variable x, lambda and the
// nondimensional times are the same in any units.
struct LambertOut {
    Result<KeepProblem> operator()(const detail::OwnUnits& units, KeepProblem kept) const {
        LambertProblem& problem = kept.problem;
        problem.chord = units.out(problem.chord, detail::LENGTH);
        problem.semi_perimeter = units.out(problem.semi_perimeter, detail::LENGTH);
        for (LambertSolution& solution : problem.solutions) {
            solution.departure_velocity = units.out(solution.departure_velocity, detail::SPEED);
            solution.arrival_velocity = units.out(solution.arrival_velocity, detail::SPEED);
            if (!all_finite(solution.departure_velocity) || !all_finite(solution.arrival_velocity)) {
                return CoreError::overflow("LambertProblem::velocity_reconstruction");
            }
        }
        return kept;
    }

    // One branch: its velocities brought back, overflow where those of any
    // branch leave the doubles (ldexp is exact up to the overflow, so the
    // largest component overflows exactly when one does).
    Result<KeepBranch> operator()(const detail::OwnUnits& units, KeepBranch kept) const {
        if (!std::isfinite(units.out(kept.largest_speed, detail::SPEED))) {
            return CoreError::overflow("LambertProblem::velocity_reconstruction");
        }
        LambertSolution& solution = kept.out->solution;
        solution.departure_velocity = units.out(solution.departure_velocity, detail::SPEED);
        solution.arrival_velocity = units.out(solution.arrival_velocity, detail::SPEED);
        return kept;
    }
};

// Solves with `Keep` keeping the branches: in the caller's units where they
// are near the problem's own, else in its own units and brought back.
template <class Keep>
Result<Keep> solve_keeping(const Vector3& r1, const Vector3& r2, double time, double mu, bool clockwise,
                           std::uint64_t maximum_revolutions, Keep keep) {
    const auto solve = [&](const Vector3& a, const Vector3& b, double t, double m) -> Result<Keep> {
        ORVEX_CHECK(solve_as_given(a, b, t, m, clockwise, maximum_revolutions, keep));
        return std::move(keep);
    };
    using namespace detail;
    return in_own_units(lambert_units(r1, r2, mu), solve, LambertOut{},
                        given(r1, LENGTH), given(r2, LENGTH), given(time, TIME), given(mu, GRAVITATIONAL_PARAMETER));
}

}  // namespace

Result<LambertProblem> LambertProblem::solve(const Vector3& r1, const Vector3& r2, double time, double mu,
                                             bool clockwise, std::uint64_t maximum_revolutions) {
    KeepProblem keep{LambertProblem{{}, r1, r2, time, mu, 0.0, 0.0, 0.0, clockwise, maximum_revolutions}};
    ORVEX_TRY(KeepProblem kept, solve_keeping(r1, r2, time, mu, clockwise, maximum_revolutions, std::move(keep)));
    return std::move(kept.problem);
}

Status LambertProblem::solve_branch(const Vector3& r1, const Vector3& r2, double time, double mu, bool clockwise,
                                    std::uint64_t index, LambertBranch& branch) {
    branch.found = false;
    ORVEX_CHECK(solve_keeping(r1, r2, time, mu, clockwise, index / 2 + index % 2, KeepBranch{index, &branch}));
    return ok_status();
}

}  // namespace orvex
