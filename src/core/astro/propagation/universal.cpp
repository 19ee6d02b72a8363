#include "core/astro/propagation/universal.hpp"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>

#include "core/astro/elements.hpp"
#include "core/astro/kepler_equation.hpp"
#include "core/astro/propagation/iteration_limits.hpp"
#include "core/astro/propagation/two_body.hpp"
#include "core/astro/stumpff.hpp"
#include "core/astro/two_body_kernels.hpp"
#include "core/constants.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orvex {

namespace {

using constants::TWO_PI;
constexpr double STEP_TOLERANCE = detail::PROPAGATION_STEP_TOLERANCE;
constexpr int MAX_EVALUATIONS = detail::PROPAGATION_MAX_EVALUATIONS;
constexpr int MAX_BRACKET_STEPS = 2200;  // enough to cross the whole double range
// |f| beyond which the arc counts as far out: past about a thousand initial
// radii on a parabola or hyperbola (an ellipse only gets there for e > 0.998).
constexpr double FAR_OUT = 1024.0;

// The universal Kepler problem solved forwards over T > 0.
struct UniversalProblem {
    double t;
    double r0;
    double vr0;
    double alpha;
    double mu;
    double sqrt_mu;
    // Whether every input but chi passes the checks of the residual.
    bool inputs_valid;
    detail::UniversalKeplerTerms terms;

    UniversalProblem(double t_, double r0_, double vr0_, double alpha_, double mu_)
        : t(t_), r0(r0_), vr0(vr0_), alpha(alpha_), mu(mu_), sqrt_mu(std::sqrt(mu_)),
          inputs_valid(std::isfinite(t_) && detail::universal_kepler_inputs_valid(0.0, r0_, vr0_, alpha_, mu_)),
          terms(detail::universal_kepler_terms(t_, r0_, vr0_, alpha_, sqrt_mu)) {}

    Result<double> residual(double chi) const {
        return universal_kepler_residual(chi, t, r0, vr0, alpha, mu);
    }
    // F and F' at chi: the inline fast path, false when anything fails ...
    [[gnu::always_inline]] bool try_point(double chi, UniversalKeplerPoint& point) const {
        if (!(inputs_valid && std::isfinite(chi))) return false;
        return detail::universal_kepler_point_from(chi, terms, detail::stumpff_pair_values(chi * (chi * alpha)), point);
    }
    // ... and the checked evaluation that then reports the error.
    Result<UniversalKeplerPoint> checked_point(double chi) const {
        return universal_kepler_residual_and_derivative(chi, t, r0, vr0, alpha, mu);
    }
    // Whether the Stumpff argument chi (chi alpha) of the residual is finite;
    // the inputs being valid, only its overflow fails the Stumpff functions.
    bool stumpff_argument_finite(double chi) const { return std::isfinite(chi * (chi * alpha)); }

    // Whether the residual at chi failed only because it left the double range
    // (or its Stumpff argument did): far above the root, since the residual
    // increases with chi at the rate of the orbital radius.
    bool out_of_range(double chi, const CoreError& error) const {
        return error.kind() == ErrorKind::Overflow || !stumpff_argument_finite(chi);
    }
};

struct Bracket {
    double lo;
    double hi;
    double start;
};

// Brackets [lo, hi] hold the root: the residual is negative at lo and not
// negative at hi (it increases with chi at the rate of the orbital radius).

// The residual at chi = 0 is exactly -(sqrt(mu) T): lo = 0 holds while that
// product is positive.
bool zero_is_below_root(const UniversalProblem& problem) { return problem.t * problem.sqrt_mu > 0.0; }

// Within one period on an ellipse, chi = dE / sqrt(alpha) with the eccentric
// anomaly swept, dE, in (0, 2 pi): the root lies in [0, 2 pi / sqrt(alpha)].
// There the residual is sqrt(mu) (period - T) up to a few roundings of
// sqrt(mu) period; only when T comes within ELLIPSE_END_MARGIN of the period
// is its sign evaluated.
constexpr double ELLIPSE_END_MARGIN = 1e-9;
// hi^3 below this keeps every term of the residual inside the bracket finite.
constexpr double ELLIPSE_CUBE_LIMIT = 1e300;

std::optional<Bracket> elliptic_bracket(const UniversalProblem& problem, double chi0, double period) {
    if (!zero_is_below_root(problem) || !(problem.t < period)) return std::nullopt;
    const double hi = TWO_PI / std::sqrt(problem.alpha);
    if (!(hi * (hi * hi) < ELLIPSE_CUBE_LIMIT)) return std::nullopt;
    if (!(problem.t <= period * (1.0 - ELLIPSE_END_MARGIN))) {
        const Result<double> f_hi = problem.residual(hi);
        if (!(f_hi.ok() && f_hi.value() >= 0.0)) return std::nullopt;
    }
    return Bracket{0.0, hi, chi0 > 0.0 && chi0 < hi ? chi0 : hi * 0.5};
}

// On a parabola or hyperbola (alpha <= 0) F''' = 1 - alpha F' >= 1, so for
// chi >= 0 the residual is at least the parabola's cubic
//   P(chi) = chi^3 / 6 + sigma chi^2 / 2 + r0 chi - sqrt(mu) T,
// and P is non-negative at max(-6 sigma, min(sqrt(mu) T / r0, cbrt(12 sqrt(mu) T))).
// On a hyperbola, with u = chi sqrt(-alpha) the hyperbolic anomaly swept,
//   F sqrt(-alpha)^3 = A (e^u - 1) + B (1 - e^-u) - u - N,  A, B > 0,
// with A = ((1 - alpha r0) + sigma sqrt(-alpha)) / 2 and N = sqrt(mu) T sqrt(-alpha)^3;
// as ln(1 + w) <= sqrt(w), it is non-negative once w = e^u - 1 reaches
// ((1 + sqrt(1 + 4 A N)) / (2 A))^2: about ln(N / A), within a radian or so
// of the root however long the flight, where the cubic grows without bound.
// The smaller bound, widened a little against round-off, is checked by the
// sign of the residual there.
constexpr double OPEN_END_WIDENING = 1.0 + 1e-6;

// The coefficients of the hyperbolic form above (alpha < 0), as Kepler's
// equation gives them: A (growing with e^u), B (decaying with e^-u), N, and
// sqrt(-alpha), which turns chi into u.
struct HyperbolicForm {
    double root_beta;
    double growing;
    double decaying;
    double n;
};

HyperbolicForm hyperbolic_form(const UniversalProblem& problem, double sigma) {
    const double minus_alpha = -problem.alpha;
    const double root_beta = std::sqrt(minus_alpha);
    const double radial = kernel::passage_radial(minus_alpha, problem.r0);
    return {root_beta, (radial + sigma * root_beta) * 0.5, kernel::passage_decaying(radial, sigma, root_beta),
            kernel::passage_mean_anomaly(root_beta, problem.sqrt_mu, problem.t)};
}

// The hyperbolic anomaly ln(1 + w) past which the residual is non-negative,
// w = ((1 + sqrt(1 + 4 A N)) / (2 A))^2 (see above).
double open_end_anomaly(double a, double n) {
    const double sqrt_w = (1.0 + std::sqrt(1.0 + 4.0 * (a * n))) / (2.0 * a);
    return std::log1p(sqrt_w * sqrt_w);
}

std::optional<Bracket> open_bracket(const UniversalProblem& problem, double chi0) {
    if (!zero_is_below_root(problem)) return std::nullopt;
    const double n = problem.t * problem.sqrt_mu;
    const double sigma = (problem.r0 * problem.vr0) / problem.sqrt_mu;
    double hi = std::fmax(-6.0 * sigma, std::fmin(n / problem.r0, std::cbrt(12.0 * n)));
    if (problem.alpha < 0.0) {
        const HyperbolicForm form = hyperbolic_form(problem, sigma);
        const double a = form.growing;
        const double chi = open_end_anomaly(a, form.n) / form.root_beta;
        if (a > 0.0 && chi < hi) hi = chi;
    }
    hi = hi * OPEN_END_WIDENING;
    if (!(hi > 0.0 && std::isfinite(hi))) return std::nullopt;
    const Result<double> f_hi = problem.residual(hi);
    if (!(f_hi.ok() && f_hi.value() >= 0.0)) return std::nullopt;
    return Bracket{0.0, hi, chi0 > 0.0 && chi0 < hi ? chi0 : hi * 0.5};
}

// chi0 +- 2 pi, when it holds the root: the usual case in nondimensional units.
std::optional<Bracket> fixed_bracket(const UniversalProblem& problem, double chi0) {
    const double lo = chi0 - TWO_PI;
    const double hi = chi0 + TWO_PI;
    const Result<double> f_lo = problem.residual(lo);
    if (!(f_lo.ok() && f_lo.value() < 0.0)) return std::nullopt;
    const Result<double> f_hi = problem.residual(hi);
    if (!(f_hi.ok() && f_hi.value() >= 0.0)) return std::nullopt;
    return Bracket{lo, hi, chi0};
}

// A bracket that fits the units of the problem: it grows from lo = 0, where
// the residual is -sqrt(mu) T < 0, by doubling hi until the residual turns
// non-negative or out of range, then is bisected down to about one radian of
// anomaly.
Result<Bracket> scaled_bracket(const UniversalProblem& problem, double chi0) {
    // Any genuine input error surfaces here, as the iteration would report it.
    ORVEX_TRY(const double f_zero, problem.residual(0.0));
    if (!(f_zero < 0.0)) return CoreError::not_converged("propagate_universal", MAX_EVALUATIONS);

    Bracket bracket{0.0, 0.0, 0.0};
    double probe = (std::sqrt(problem.mu) * problem.t) / problem.r0;
    if (!(probe > 0.0 && std::isfinite(probe))) probe = 1.0;
    // Grow: a negative residual moves lo up, anything else ends the search.
    bool out_of_range = false;
    bool found = false;
    for (int step = 0; step < MAX_BRACKET_STEPS && std::isfinite(probe); ++step) {
        Result<double> f = problem.residual(probe);
        if (f.ok() && f.value() < 0.0) {
            bracket.lo = probe;
            probe = probe * 2.0;
            continue;
        }
        if (!f.ok() && !problem.out_of_range(probe, f.error())) return f.take_error();
        out_of_range = !f.ok();
        bracket.hi = probe;
        found = true;
        break;
    }
    if (!found) return CoreError::not_converged("propagate_universal", MAX_EVALUATIONS);
    // Bisect until hi is in range and the bracket spans about one radian of
    // anomaly (chi sqrt|alpha|): a hyperbola's residual grows exponentially,
    // and Newton steps from far above its root only creep down.
    const double anomaly_scale = std::sqrt(std::fabs(problem.alpha));
    for (int step = 0; step < MAX_BRACKET_STEPS; ++step) {
        if (!out_of_range && !((bracket.hi - bracket.lo) * anomaly_scale > 1.0)) break;
        const double middle = (bracket.lo + bracket.hi) * 0.5;
        if (!(middle > bracket.lo && middle < bracket.hi)) break;
        Result<double> f = problem.residual(middle);
        if (f.ok()) {
            if (f.value() < 0.0) {
                bracket.lo = middle;
            } else {
                bracket.hi = middle;
                out_of_range = false;
            }
        } else if (problem.out_of_range(middle, f.error())) {
            bracket.hi = middle;
        } else {
            return f.take_error();
        }
    }
    const bool chi0_inside = chi0 > bracket.lo && chi0 < bracket.hi;
    bracket.start = chi0_inside ? chi0 : (bracket.lo + bracket.hi) * 0.5;
    return bracket;
}

// The step test passes steps below four epsilons of max(|chi|, floor). The
// floor of 1 (a square root of the problem's length unit, r0 lying near 1)
// keeps the test from asking more than the absolute round-off of chi near
// 0. On a hyperbola far faster than escape (|a| far below r0) chi is
// sqrt(|a|) times the hyperbolic anomaly swept, far below 1, and that floor
// would end the iteration while chi is still far from its root: there the
// floor is sqrt(|a|), the scale of chi itself.
double step_floor(const UniversalProblem& problem) {
    return problem.alpha < -1.0 ? 1.0 / std::sqrt(-problem.alpha) : 1.0;
}

// The bracketed Newton iteration on the universal Kepler equation, between
// two evaluations.
struct NewtonState {
    double lo;
    double hi;
    double chi;
    int evaluation;
    double floor;   // the step test's floor: see step_floor
    double coarse;  // the first iterate that passed the test with a floor of 1, or NaN
};

constexpr double NO_COARSE_ROOT = std::numeric_limits<double>::quiet_NaN();

// The bracket update from F at chi and the next iterate: Newton's candidate
// when strictly inside the bracket, else the bracket's middle. A Newton step below half an ulp leaves the candidate at
// chi itself, which has just become an end of the bracket: chi is then the
// root among the doubles, and it stays (the step test, kernel::step_settled
// with the floor of step_floor, passes on the spot).
// Which way each choice goes is as good as random, and a mispredicted branch would
// also throw away the work of the other lanes of the batch form, so with
// SSE2 they are made with masks rather than branches.
struct NextIterate {
    double next;
};

#if defined(__SSE2__)
[[gnu::always_inline]] inline NextIterate next_iterate(NewtonState& s, double fv, double fp) {
    const __m128d abs_mask = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffff));
    const __m128d chi = _mm_set_sd(s.chi);
    const __m128d below = _mm_cmplt_sd(_mm_set_sd(fv), _mm_setzero_pd());
    const __m128d lo = _mm_or_pd(_mm_and_pd(below, chi), _mm_andnot_pd(below, _mm_set_sd(s.lo)));
    const __m128d hi = _mm_or_pd(_mm_and_pd(below, _mm_set_sd(s.hi)), _mm_andnot_pd(below, chi));
    const __m128d candidate = _mm_set_sd(s.chi - fv / fp);
    const __m128d finite = _mm_cmple_sd(_mm_and_pd(candidate, abs_mask), _mm_set_sd(DBL_MAX));
    const __m128d inside = _mm_or_pd(
        _mm_and_pd(finite, _mm_and_pd(_mm_cmpgt_sd(candidate, lo), _mm_cmplt_sd(candidate, hi))),
        _mm_cmpeq_sd(candidate, chi));
    const __m128d middle = _mm_mul_sd(_mm_add_sd(lo, hi), _mm_set_sd(0.5));
    const __m128d next = _mm_or_pd(_mm_and_pd(inside, candidate), _mm_andnot_pd(inside, middle));
    s.lo = _mm_cvtsd_f64(lo);
    s.hi = _mm_cvtsd_f64(hi);
    return {_mm_cvtsd_f64(next)};
}
#else
inline NextIterate next_iterate(NewtonState& s, double fv, double fp) {
    if (fv < 0.0) {
        s.lo = s.chi;
    } else {
        s.hi = s.chi;
    }
    const double candidate = s.chi - fv / fp;
    const double next = (std::isfinite(candidate) && candidate > s.lo && candidate < s.hi) ||
                                candidate == s.chi
                            ? candidate
                            : (s.lo + s.hi) * 0.5;
    return {next};
}
#endif

// One step of the iteration from F and F' at chi: true once the step test
// passes, chi then holding the root.
[[gnu::always_inline]] inline bool newton_step(NewtonState& s, const UniversalKeplerPoint& point) {
    const NextIterate step = next_iterate(s, point.residual, point.derivative);
    const double moved = step.next - s.chi;
    const bool done = kernel::step_settled(moved, step.next, STEP_TOLERANCE, s.floor);
    // Below a floor of 1, the iterate that a floor of 1 would have taken is
    // kept: where chi cannot be fixed further among the doubles (its powers
    // leave the range), the state is insensitive to it, and that one serves.
    if (s.floor < 1.0 && !done && std::isnan(s.coarse) && kernel::step_settled(moved, step.next, STEP_TOLERANCE, 1.0)) {
        s.coarse = step.next;
    }
    s.chi = step.next;
    ++s.evaluation;
    return done;
}

// The end of an iteration that did not converge: its coarse root where it
// has one, else the error.
Result<double> unsettled(const NewtonState& s, CoreError error) {
    if (!std::isnan(s.coarse)) return s.coarse;
    return error;
}

// Runs the iteration on from `s` to its end.
Result<double> continue_solve(const UniversalProblem& problem, NewtonState s) {
    while (s.evaluation < MAX_EVALUATIONS) {
        UniversalKeplerPoint point;
        if (!problem.try_point(s.chi, point)) {
            Result<UniversalKeplerPoint> checked = problem.checked_point(s.chi);
            if (!checked.ok()) return unsettled(s, checked.take_error());
            point = checked.value();
        }
        if (newton_step(s, point)) return s.chi;
    }
    return unsettled(s, CoreError::not_converged("propagate_universal", MAX_EVALUATIONS));
}

Result<double> solve_universal_anomaly(const UniversalProblem& problem, const Bracket& bracket) {
    return continue_solve(problem, NewtonState{bracket.lo, bracket.hi, bracket.start, 0, step_floor(problem), NO_COARSE_ROOT});
}

// The analytic bracket of the conic, when it holds the root.
std::optional<Bracket> analytic_bracket(const UniversalProblem& problem, double chi0, double period) {
    return problem.alpha > 0.0    ? elliptic_bracket(problem, chi0, period)
           : problem.alpha <= 0.0 ? open_bracket(problem, chi0)
                                  : std::nullopt;
}

// When there is no analytic bracket, or the solve inside it failed, the
// bracket is searched for: chi0 +- 2 pi when it holds the root, and, when it
// does not or when Newton's method creeps too slowly inside it (a
// fast-growing hyperbolic residual seen from far above its root), the scaled
// bracket.
Result<double> searched_anomaly(const UniversalProblem& problem, double chi0) {
    if (const std::optional<Bracket> fixed = fixed_bracket(problem, chi0)) {
        Result<double> chi = solve_universal_anomaly(problem, *fixed);
        if (chi.ok() || chi.error().kind() != ErrorKind::NotConverged) return chi;
    }
    ORVEX_TRY(const Bracket scaled, scaled_bracket(problem, chi0));
    return solve_universal_anomaly(problem, scaled);
}

// Solves inside the analytic bracket, else searches.
Result<double> universal_anomaly(const UniversalProblem& problem, double chi0, const std::optional<Bracket>& analytic) {
    if (analytic) {
        Result<double> chi = solve_universal_anomaly(problem, *analytic);
        if (chi.ok()) return chi;
    }
    return searched_anomaly(problem, chi0);
}

// A propagation reduced to its universal Kepler problem: the state moving
// forwards (velocity reversed when going backwards) over the time left after
// whole revolutions.
struct UniversalCase {
    bool backwards;
    double x, y, z, vx, vy, vz;
    double r0;
    double sqrt_mu;
    double alpha;
    double vr0;
    double period;
    double chi0;
    UniversalProblem problem;
};

// Either the result itself, when no solve is needed (an input error, dt = 0,
// whole revolutions), or the case to solve; or neither, when the problem is
// to be solved in `units`, its own, far from the caller's.
struct Prepared {
    std::optional<Result<CartesianState>> result;
    std::optional<UniversalCase> pending;
    detail::OwnUnits units;
};

// The units of an arc as its entry decided them (its propagation_units), or
// none where the problem is in its own units already and is solved as it
// stands.
using ArcUnits = std::optional<detail::OwnUnits>;

// The entry's decision for `state` under mu.
ArcUnits decided_units(const CartesianState& state, double mu) {
    return detail::propagation_units(state, std::sqrt(radius_squared(state)), mu);
}

Prepared prepare(const CartesianState& state, double dt, double mu, const ArcUnits& units) {
    const double rr = radius_squared(state);
    if (!detail::propagation_inputs_pass(state, dt, mu, rr)) {
        const Result<double> checked = detail::validate_propagation_inputs(state, dt, mu);
        if (!checked.ok()) return {Result<CartesianState>(checked.error()), std::nullopt, {}};
    }
    if (dt == 0.0) return {Result<CartesianState>(state), std::nullopt, {}};
    const double r0 = std::sqrt(rr);
    // Far from the problem's own units, or at a radius where chi's fixed
    // start, bracket and stop are not relative, it is solved in its own.
    if (units && !units->native_radius(r0)) return {std::nullopt, std::nullopt, *units};

    // Backwards propagation is forwards propagation of the velocity-reversed
    // state, with the final velocity reversed again.
    const bool backwards = dt < 0.0;
    double t = std::fabs(dt);
    const double x = state[0], y = state[1], z = state[2];
    const double vx = backwards ? -state[3] : state[3];
    const double vy = backwards ? -state[4] : state[4];
    const double vz = backwards ? -state[5] : state[5];

    const double sqrt_mu = std::sqrt(mu);
    const double alpha = 2.0 / r0 - ((vx * vx + vy * vy) + vz * vz) / mu;
    const double vr0 = ((x * vx + y * vy) + z * vz) / r0;

    // On an ellipse, whole revolutions are dropped before solving. Over many
    // revolutions chi grows without bound, and f and g then come out of
    // cancellations (g = t - chi^3 S / sqrt(mu)) that leave the conic.
    double period = 0.0;
    if (alpha > 0.0) {
        period = TWO_PI / (sqrt_mu * (alpha * std::sqrt(alpha)));
        if (t >= period) {
            t = std::fmod(t, period);
            if (t == 0.0) return {Result<CartesianState>(state), std::nullopt, {}};
        }
    }
    const double chi0 = alpha > 0.0 ? (t * sqrt_mu) * alpha : 3.0;
    return {std::nullopt,
            UniversalCase{backwards, x, y, z, vx, vy, vz, r0, sqrt_mu, alpha, vr0, period, chi0,
                          UniversalProblem(t, r0, vr0, alpha, mu)},
            {}};
}

// chi with the Stumpff values of psi = alpha chi^2 and the coefficient f.
struct AnomalyTerms {
    double chi;
    double chi2;
    double psi;
    double sz;
    double cz;
    double f;
};

Result<AnomalyTerms> anomaly_terms(const UniversalCase& c, double chi) {
    const double psi = chi * (c.alpha * chi);
    if (!std::isfinite(psi)) return CoreError::non_finite("x");
    ORVEX_TRY(const StumpffPair stumpff, stumpff_pair(psi));
    const double chi2 = chi * chi;
    return AnomalyTerms{chi, chi2, psi, stumpff.s, stumpff.c, 1.0 - (chi2 / c.r0) * stumpff.c};
}

// A coefficient formed as the sum of two terms, with the sum of the terms'
// magnitudes. How much the sum cancels, the factor by which the round-off of
// the terms grows in it, is the one over the other: formed only where the
// choice of form is made (far out), not on every arc.
struct FormedSum {
    double value;
    double magnitude;
    double cancellation() const { return magnitude / std::fabs(value); }
};

FormedSum formed_sum(double first, double second, double first_magnitude) {
    return {first + second, first_magnitude + std::fabs(second)};
}

// g and gdot each have two forms. As Kepler's equation gives them,
// g = t - chi^3 S / sqrt(mu) and gdot = 1 - C chi^2 / r, they are the
// difference of two terms that far out along an arc grow without bound (or
// stay near 1), so that the round-off of chi and of alpha pulls the state off
// its conic. With Kepler's equation taken out they come from chi alone,
//   g sqrt(mu) = r0 chi (1 - psi S) + sigma0 chi^2 C,
//   gdot r = r0 (1 - psi C) + sigma0 chi (1 - psi S),
// whose two terms cancel in their turn where the flight runs in towards the
// centre (sigma0 < 0) and out again through a close periapsis, nearly
// radially. Far out, each takes the form that cancels less; the magnitude of
// a term 1 - psi X is counted as 1 + |psi X|.
FormedSum kepler_g(const UniversalCase& c, const AnomalyTerms& a) {
    const double term = ((a.chi * a.chi2) / c.sqrt_mu) * a.sz;
    return formed_sum(c.problem.t, -term, c.problem.t);
}

FormedSum chi_g(const UniversalCase& c, const AnomalyTerms& a, double sigma0) {
    const double first = (c.r0 * a.chi) * (1.0 - a.psi * a.sz);
    const double magnitude = std::fabs(c.r0 * a.chi) * (1.0 + std::fabs(a.psi * a.sz));
    return formed_sum(first, (sigma0 * a.chi2) * a.cz, magnitude);
}

FormedSum kepler_g_dot(const AnomalyTerms& a, double r) { return formed_sum(1.0, -(a.cz * (a.chi2 / r)), 1.0); }

FormedSum chi_g_dot(const UniversalCase& c, const AnomalyTerms& a, double sigma0) {
    const double first = c.r0 * (1.0 - a.psi * a.cz);
    const double magnitude = c.r0 * (1.0 + std::fabs(a.psi * a.cz));
    return formed_sum(first, (sigma0 * a.chi) * (1.0 - a.psi * a.sz), magnitude);
}

// By how much the form from Kepler's equation must cancel less than the one
// from chi alone to replace it far out: where neither cancels much, either
// serves, and the latter stays.
constexpr double CLEARLY_LESS = 2.0;

// Whether the form from Kepler's equation cancels clearly less than the one
// from chi alone; any doubt (a NaN ratio, terms out of range) is for the
// latter.
bool kepler_form_cancels_less(const FormedSum& kepler, const FormedSum& from_chi) {
    return CLEARLY_LESS * kepler.cancellation() < from_chi.cancellation();
}

// On a hyperbola far faster than escape (|a| < r0) the chi forms of g and
// gdot are made of U1 and U2, which carry the round-off of the anomaly
// swept, u = chi sqrt(-alpha), times u (hundreds over very long flights);
// Kepler's forms are t, or 1, less a term that is a small part of it there.
// Where neither cancels clearly more, they take Kepler's.
bool kepler_g_serves(const UniversalCase& c, const FormedSum& kepler, const FormedSum& from_chi) {
    if (c.alpha * c.r0 < -1.0) return !(CLEARLY_LESS * from_chi.cancellation() < kepler.cancellation());
    return kepler_form_cancels_less(kepler, from_chi);
}

// G, and Gdot over the radius r: Kepler's forms, or far out (|F| beyond
// FAR_OUT) chi's where `kepler_serves(kepler, from_chi)` says Kepler's do not.
template <class KeplerServes>
double chosen_g(const UniversalCase& c, const AnomalyTerms& a, double sigma0, KeplerServes kepler_serves) {
    const FormedSum kepler = kepler_g(c, a);
    if (std::fabs(a.f) > FAR_OUT) {
        const FormedSum from_chi = chi_g(c, a, sigma0);
        if (!kepler_serves(kepler, from_chi)) return from_chi.value / c.sqrt_mu;
    }
    return kepler.value;
}
template <class KeplerServes>
double chosen_g_dot(const UniversalCase& c, const AnomalyTerms& a, double sigma0, double r,
                    KeplerServes kepler_serves) {
    const FormedSum kepler = kepler_g_dot(a, r);
    if (std::fabs(a.f) > FAR_OUT) {
        const FormedSum from_chi = chi_g_dot(c, a, sigma0);
        if (!kepler_serves(kepler, from_chi)) return from_chi.value / r;
    }
    return kepler.value;
}

// How much Kepler's equation may cancel at its root before chi is refined.
constexpr double REFINED_CANCELLATION = 16.0;
// At most this many evaluations refine chi.
constexpr int REFINEMENT_STEPS = 100;

// On a hyperbola flown in towards the centre and out again, nearly radially,
// the terms of Kepler's equation in sigma0 and in 1 - alpha r0 grow like e^u
// (u = chi sqrt(-alpha), the hyperbolic anomaly swept) and cancel down to
// sqrt(mu) t: the round-off of the residual leaves the solved chi thousands
// of ulps from the root, where the problem itself fixes it to a few, and on
// the closest passages it is noise over several radians of u. Written with
// u, the equation is
//   F sqrt(-alpha)^3 = A (e^u - 1) - B (e^-u - 1) - u - N,
// and its growing part cancels once, in 2A = (1 - alpha r0) + sigma0
// sqrt(-alpha); that cancellation is taken out: with w = sqrt(mu) sqrt(-alpha)
// (so that v^2 - w^2 = 2 mu / r0), v the speed and h the angular momentum,
//   2A = (2 mu / r0) / (v + w)^2 + w h^2 / (mu r0 (v - vr0)),
// whose terms are positive for vr0 < 0, as are those of
// 2B = (1 - alpha r0) - sigma0 sqrt(-alpha). Where the residual cancels more
// than this form does, Newton's method on it, from the solved chi and inside
// the bracket [0, u_hi] of open_bracket, gives the root to its last few ulps.
// Should it not settle, chi stays as solved. A solved chi outside that
// bracket where the terms of this form leave the doubles is round-off's
// root, not the equation's, and is refined; where the solve found none at
// all (its residual left the doubles on the way), the same iteration finds
// it from the bracket's middle.
// A of the equation in u without its cancellation: kernel::uncancelled_growing.
struct InboundEquation {
    double root_beta, growing, decaying, n;
    double hi;  // u_hi, or not finite where the bracket cannot be formed
};

InboundEquation inbound_equation(const UniversalCase& c, double sigma0) {
    const double r0 = c.r0, mu = c.problem.mu, sqrt_mu = c.sqrt_mu;
    const double x = c.x, y = c.y, z = c.z, vx = c.vx, vy = c.vy, vz = c.vz;
    const double v = std::sqrt((vx * vx + vy * vy) + vz * vz);
    const HyperbolicForm form = hyperbolic_form(c.problem, sigma0);
    const double w = sqrt_mu * form.root_beta;
    const auto [hx, hy, hz] = exact_angular_momentum(CartesianState{x, y, z, vx, vy, vz});
    const double hh = (hx * hx + hy * hy) + hz * hz;
    const double growing = kernel::uncancelled_growing(mu, r0, v, w, hh, c.vr0);
    return {form.root_beta, growing, form.decaying, form.n, open_end_anomaly(growing, form.n) * OPEN_END_WIDENING};
}

// The root chi of the equation in u by Newton's method inside [0, u_hi],
// from u (its middle where u lies outside); `otherwise` where it does not
// settle.
double inbound_root(const InboundEquation& e, double u, double otherwise) {
    const double growing = e.growing, decaying = e.decaying, n = e.n;
    double lo = 0.0;
    double hi = e.hi;
    u = kernel::newton_or_middle(u, lo, hi);
    const auto anomaly = [&](double root) {
        const double chi = root / e.root_beta;
        return chi > 0.0 && std::isfinite(chi) ? chi : otherwise;
    };
    for (int step = 0; step < REFINEMENT_STEPS; ++step) {
        const double residual = kernel::passage_kepler(growing, decaying, u, n);
        const double derivative = kernel::passage_kepler_slope(growing, decaying, u);
        if (residual < 0.0) {
            lo = u;
        } else {
            hi = u;
        }
        const double candidate = u - residual / derivative;
        if (std::isfinite(candidate) && kernel::step_settled(candidate - u, candidate, STEP_TOLERANCE, 1.0)) {
            return anomaly(candidate);
        }
        // Newton's step inside the bracket, else its middle, until the
        // bracket closes down to neighbouring doubles.
        const double next = kernel::newton_or_middle(candidate, lo, hi);
        if (!(next > lo && next < hi)) return anomaly(u);
        u = next;
    }
    return otherwise;
}

double refined_inbound_anomaly(const UniversalCase& c, const AnomalyTerms& a, double sigma0) {
    const double r0 = c.r0, alpha = c.alpha;
    const double n_time = c.sqrt_mu * c.problem.t;
    const double growing_terms = (std::fabs(sigma0) * a.chi2) * a.cz + (1.0 - alpha * r0) * ((a.chi * a.chi2) * a.sz);
    const double residual_terms = (growing_terms + r0 * a.chi) + n_time;
    const double residual_cancellation = residual_terms / n_time;
    if (!(residual_cancellation > REFINED_CANCELLATION)) return a.chi;

    const InboundEquation e = inbound_equation(c, sigma0);
    if (!(e.hi > 0.0 && std::isfinite(e.hi))) return a.chi;
    const double u = a.chi * e.root_beta;
    const double anomaly_terms_sum = ((e.growing * std::expm1(u) - e.decaying * std::expm1(-u)) + u) + e.n;
    const bool beyond_doubles = !(u > 0.0 && u < e.hi) && !std::isfinite(anomaly_terms_sum);
    if (!beyond_doubles && !(anomaly_terms_sum / e.n < residual_cancellation)) return a.chi;
    return inbound_root(e, u, a.chi);
}

// The anomaly of a case whose solve failed: on a hyperbola flown inwards, the
// root of the equation in u; else the failure.
Result<double> inbound_anomaly_or(const UniversalCase& c, Result<double> failed) {
    const double sigma0 = (c.r0 * c.vr0) / c.sqrt_mu;
    if (!(c.alpha < 0.0 && sigma0 < 0.0)) return failed;
    const InboundEquation e = inbound_equation(c, sigma0);
    if (!(e.hi > 0.0 && std::isfinite(e.hi))) return failed;
    const double chi = inbound_root(e, NO_COARSE_ROOT, NO_COARSE_ROOT);
    if (std::isnan(chi)) return failed;
    return chi;
}

// How much the Lagrange coefficients' terms may cancel in the final state of
// a hyperbola flown in and out again before it is formed from the
// half-anomalies instead.
constexpr double CLOSE_PASSAGE_CANCELLATION = 16.0;

// A hyperbola flown in towards the centre and out again through a close
// periapsis, nearly radially: R0 and V0 are then nearly parallel, and
// R = f R0 + g V0 holds a final position of about r with f r0 and g v0
// thousands to millions of times larger, cancelling. The same position in
// the plane of the orbit, along R0 and along the transverse direction
// V_perp = (h x R0) / r0^2 (a cross product, without that cancellation), is
//   R = ((C^2 - S^2) / r0^2) R0 + (2 C S / h) V_perp,
// with C = sqrt(r r0) cos(dnu / 2) and S = sqrt(r r0) sin(dnu / 2), dnu the
// true anomaly swept. With H0 and H = H0 + u the hyperbolic anomalies of both
// ends (u = chi sqrt(-alpha)), Gauss's half-angle forms give them as sums of
// terms no larger than sqrt(r r0):
//   -alpha C = (e - 1) cosh(H0/2) cosh(H/2) + (e + 1) sinh(H0/2) sinh(H/2),
//   -alpha S = sqrt((e - 1)(e + 1)) sinh(u / 2),
//   -alpha r = (e - 1) cosh^2(H/2) + (e + 1) sinh^2(H/2),
// where (e - 1)(e + 1) = -alpha p, p = h^2 / mu, has no cancellation either.
// The velocity follows from its radial part, e sinh H sqrt(mu |a|) / r, and
// its transverse part h / r, turned through dnu.
struct ClosePassage {
    CartesianState state;
    double r;
    double anomaly_reach;  // |H0| + |u|: the size of the anomalies summed
};

bool close_passage_state(const UniversalCase& c, double chi, ClosePassage& out) {
    const double x = c.x, y = c.y, z = c.z, vx = c.vx, vy = c.vy, vz = c.vz;
    const double r0 = c.r0, mu = c.problem.mu, sqrt_mu = c.sqrt_mu;
    const double minus_alpha = -c.alpha;
    const double beta = std::sqrt(minus_alpha);
    const auto [hx, hy, hz] = exact_angular_momentum(CartesianState{x, y, z, vx, vy, vz});
    const double h = std::sqrt((hx * hx + hy * hy) + hz * hz);
    const double p_alpha = ((h * h) / mu) * minus_alpha;  // e^2 - 1
    const double e = std::sqrt(1.0 + p_alpha);
    const double e_minus_one = p_alpha / (1.0 + e);
    const double e_plus_one = 1.0 + e;
    const double sigma0 = (r0 * c.vr0) / sqrt_mu;
    const double h0 = std::asinh((sigma0 * beta) / e);
    const double u = chi * beta;
    const double h1 = h0 + u;
    const double ch0 = std::cosh(0.5 * h0), sh0 = std::sinh(0.5 * h0);
    const double ch1 = std::cosh(0.5 * h1), sh1 = std::sinh(0.5 * h1);
    const double half_sweep = std::sinh(0.5 * u);
    const double cc = (e_minus_one * (ch0 * ch1) + e_plus_one * (sh0 * sh1)) / minus_alpha;
    // S / h, finite on a radial line (h = 0) too.
    const double s_over_h = half_sweep / (sqrt_mu * beta);
    const double ss = s_over_h * h;
    const double r = (e_minus_one * (ch1 * ch1) + e_plus_one * (sh1 * sh1)) / minus_alpha;
    if (!(std::isfinite(r) && r > 0.0 && std::isfinite(cc) && std::isfinite(ss))) return false;
    // Along R0 / r0 and along the transverse unit vector.
    const double along = (cc - ss) * (cc + ss) / (r * r0);  // cos dnu
    const double across = (2.0 * cc) * ss / (r * r0);        // sin dnu
    const double position_r0 = (r * along) / r0;             // per unit of R0
    const double position_perp = (2.0 * cc) * s_over_h;      // per unit of V_perp
    const double rr0 = r0 * r0;
    const double px_perp = (hy * z - hz * y) / rr0;
    const double py_perp = (hz * x - hx * z) / rr0;
    const double pz_perp = (hx * y - hy * x) / rr0;
    // The velocity: radial e sinh H sqrt(mu/-alpha) / r, transverse h / r.
    const double radial = (e * std::sinh(h1)) * (sqrt_mu / beta) / r;
    const double velocity_r0 = (radial * along) / r0 - (across / r) * (h / r0);
    // Per unit of V_perp (|V_perp| = h / r0): radial sin dnu + (h / r) cos dnu
    // over h / r0, sin dnu / h taken as 2 C (S / h) / (r r0).
    const double velocity_perp = (radial * ((2.0 * cc) * s_over_h)) / r + (r0 / r) * along;
    out.state = {x * position_r0 + px_perp * position_perp, y * position_r0 + py_perp * position_perp,
                 z * position_r0 + pz_perp * position_perp, x * velocity_r0 + px_perp * velocity_perp,
                 y * velocity_r0 + py_perp * velocity_perp, z * velocity_r0 + pz_perp * velocity_perp};
    out.r = r;
    out.anomaly_reach = std::fabs(h0) + std::fabs(u);
    return all_finite(out.state);
}

// The final state from the universal anomaly chi that solves the case;
// `kept_root`, when given, receives the anomaly the state is formed at (chi,
// or chi refined on an inbound hyperbola), forwards in the case's own
// direction.
Result<CartesianState> final_state(const UniversalCase& c, double solved_chi, double* kept_root = nullptr) {
    const double x = c.x, y = c.y, z = c.z, vx = c.vx, vy = c.vy, vz = c.vz;
    const double r0 = c.r0, sqrt_mu = c.sqrt_mu;
    ORVEX_TRY(AnomalyTerms a, anomaly_terms(c, solved_chi));
    const double sigma0 = (r0 * c.vr0) / sqrt_mu;
    if (c.alpha < 0.0 && sigma0 < 0.0) {
        const double chi = refined_inbound_anomaly(c, a, sigma0);
        if (chi != a.chi) {
            const Result<AnomalyTerms> refined = anomaly_terms(c, chi);
            if (refined.ok()) a = refined.value();
        }
    }
    if (kept_root) *kept_root = a.chi;
    const bool far_out = std::fabs(a.f) > FAR_OUT;
    const auto kepler_serves = [&c](const FormedSum& kepler, const FormedSum& from_chi) {
        return kepler_g_serves(c, kepler, from_chi);
    };
    const double g = chosen_g(c, a, sigma0, kepler_serves);
    const double chi = a.chi, psi = a.psi, sz = a.sz, f = a.f;
    double px = vx * g + x * f;
    double py = vy * g + y * f;
    double pz = vz * g + z * f;
    const double rr_final = (px * px + py * py) + pz * pz;
    double r = std::sqrt(rr_final);
    // Beyond about 1e154 the squared radius overflows; an infinite r would
    // silently zero fdot and turn gdot into 1, so it is refused here.
    if (!std::isfinite(r)) return CoreError::overflow("propagate_universal");
    ClosePassage passage;
    bool close_passage = false;
    double v0 = 0.0;
    if (c.alpha < 0.0 && sigma0 < 0.0) {
        v0 = std::sqrt((vx * vx + vy * vy) + vz * vz);
        close_passage = std::fabs(f) * r0 + std::fabs(g) * v0 > CLOSE_PASSAGE_CANCELLATION * r &&
                        close_passage_state(c, chi, passage);
    }
    // A final position that cancels to the centre is a singular end only
    // where the half-anomaly form does not give it either.
    if (close_passage) {
        r = passage.r;
    } else if (rr_final == 0.0) {
        return CoreError::singular_geometry("propagate_universal");
    }
    // The rates divide U1 and U2 by r. Far out on a hyperbola far faster
    // than escape, where g is Kepler's form, |R| no longer carries the
    // round-off of the anomaly that U1 and U2 carry (times u), and their
    // quotients would: there r is the radius of the same anomaly,
    // r0 + sigma0 U1 + (1 - alpha r0) U2, where its terms do not cancel.
    double rate_r = r;
    if (far_out && !close_passage && c.alpha * r0 < -1.0) {
        const double u1 = chi * (1.0 - psi * sz);
        const double u2 = a.chi2 * a.cz;
        const double from_anomaly = (r0 + sigma0 * u1) + (1.0 - c.alpha * r0) * u2;
        const double terms = (r0 + std::fabs(sigma0 * u1)) + (1.0 - c.alpha * r0) * u2;
        if (std::isfinite(terms) && terms < 2.0 * from_anomaly) rate_r = from_anomaly;
    }
    const double f_dot = chi * ((psi * sz - 1.0) * (sqrt_mu / (r0 * rate_r)));
    const double g_dot = chosen_g_dot(c, a, sigma0, rate_r, kepler_serves);
    double wx = f_dot * x + g_dot * vx;
    double wy = f_dot * y + g_dot * vy;
    double wz = f_dot * z + g_dot * vz;
    if (close_passage) {
        // Each block from the form with the smaller round-off: the Lagrange
        // coefficients' sums lose eps times their terms; the half-anomaly
        // forms eps times the anomalies summed, |H0| + u, times how fast the
        // block moves with the anomaly, |dR/dH| = v r / (sqrt(mu) sqrt(-alpha))
        // and |dV/dH| = sqrt(mu) / (r sqrt(-alpha)), beside a few roundings
        // of the block itself.
        const CartesianState& p = passage.state;
        const double v = std::sqrt((p[3] * p[3] + p[4] * p[4]) + p[5] * p[5]);
        const double root_beta = std::sqrt(-c.alpha);
        const double reach = passage.anomaly_reach;
        if (4.0 * r + reach * ((v * r) / (sqrt_mu * root_beta)) < std::fabs(f) * r0 + std::fabs(g) * v0) {
            px = p[0];
            py = p[1];
            pz = p[2];
        }
        if (4.0 * v + reach * (sqrt_mu / (r * root_beta)) < std::fabs(f_dot) * r0 + std::fabs(g_dot) * v0) {
            wx = p[3];
            wy = p[4];
            wz = p[5];
        }
    }
    if (c.backwards) {
        wx = -wx;
        wy = -wy;
        wz = -wz;
    }
    return ensure_finite_state(CartesianState{px, py, pz, wx, wy, wz}, "propagate_universal");
}

// The anomaly of a case: solved inside the analytic bracket or searched for,
// and on an inbound hyperbola whose solve failed, the root of the equation in u.
Result<double> case_anomaly(const UniversalCase& c, const std::optional<Bracket>& analytic) {
    Result<double> solved = universal_anomaly(c.problem, c.chi0, analytic);
    if (!solved.ok()) solved = inbound_anomaly_or(c, std::move(solved));
    return solved;
}

// The final state from the result of the analytic solve, searching on for
// the anomaly when that failed.
Result<CartesianState> finish(const UniversalCase& c, const Result<double>& analytic_chi) {
    if (analytic_chi.ok()) return final_state(c, analytic_chi.value());
    ORVEX_TRY(const double chi, case_anomaly(c, std::nullopt));
    return final_state(c, chi);
}

// The final state at the root the solve keeps, and that root in `kept_root`
// when given (see final_state).
Result<CartesianState> propagate_bracketed(const UniversalCase& c, const std::optional<Bracket>& analytic,
                                           double* kept_root = nullptr) {
    ORVEX_TRY(const double chi, case_anomaly(c, analytic));
    return final_state(c, chi, kept_root);
}

Result<CartesianState> propagate_prepared(const UniversalCase& c, double* kept_root = nullptr) {
    return propagate_bracketed(c, analytic_bracket(c.problem, c.chi0, c.period), kept_root);
}

Result<CartesianState> propagate_case(const CartesianState& state, double dt, double mu, const ArcUnits& units,
                                      double* kept_root);

// A problem far from the caller's units, propagated in its own and brought
// back; so is its root, when asked for.
[[gnu::noinline]] Result<CartesianState> propagate_in_own_units(const CartesianState& state, double dt, double mu,
                                                                const detail::OwnUnits& units, double* kept_root) {
    double scaled_root = 0.0;
    ORVEX_TRY(const CartesianState scaled,
              propagate_case(units.state_in(state), units.in(dt, detail::TIME),
                             units.in(mu, detail::GRAVITATIONAL_PARAMETER), std::nullopt,
                             kept_root ? &scaled_root : nullptr));
    const CartesianState out = units.state_out(scaled);
    if (!all_finite(out)) return CoreError::overflow("propagate_universal");
    if (kept_root) *kept_root = units.out(scaled_root, detail::ROOT_LENGTH);
    return out;
}

// `kept_root`, when given, receives the root the final state is formed at,
// with respect to the caller's duration (negative backwards): 0 where no
// solve was needed.
Result<CartesianState> propagate_case(const CartesianState& state, double dt, double mu, const ArcUnits& units,
                                      double* kept_root) {
    const Prepared prepared = prepare(state, dt, mu, units);
    if (prepared.result) {
        // No solve: dt = 0, or whole revolutions only.
        if (kept_root) *kept_root = 0.0;
        return *prepared.result;
    }
    if (!prepared.pending) return propagate_in_own_units(state, dt, mu, prepared.units, kept_root);
    Result<CartesianState> out = propagate_prepared(*prepared.pending, kept_root);
    if (kept_root && prepared.pending->backwards) *kept_root = -*kept_root;
    return out;
}

// One case of the batch form running in a lane of the side-by-side
// iteration.
struct Lane {
    std::size_t index;
    UniversalCase c;
    NewtonState s;
};

// How many cases the batch form solves side by side. One evaluation is a
// chain of latencies (a square root, sines, divisions); independent chains
// overlap, until the instructions of the lanes together fill the core.
constexpr std::size_t LANES = 4;

// try_point at the chi of every lane, true when all pass: the same
// operations, taken stage by stage across the lanes so that their square
// roots and sines are in flight together.
[[gnu::always_inline]] inline bool try_points(const std::array<Lane*, LANES>& lanes,
                                              std::array<UniversalKeplerPoint, LANES>& points) {
    using namespace detail;
    std::array<double, LANES> chi, psi, x, odd, half;
    std::array<bool, LANES> series;
#pragma GCC unroll 8
    for (std::size_t k = 0; k < LANES; ++k) {
        chi[k] = lanes[k]->s.chi;
        if (!(lanes[k]->c.problem.inputs_valid && std::isfinite(chi[k]))) return false;
    }
#pragma GCC unroll 8
    for (std::size_t k = 0; k < LANES; ++k) {
        psi[k] = chi[k] * (chi[k] * lanes[k]->c.problem.alpha);
        series[k] = std::fabs(psi[k]) < STUMPFF_SERIES_THRESHOLD;
        x[k] = stumpff_root(psi[k]);
        odd[k] = 0.0;
        half[k] = 0.0;
    }
#pragma GCC unroll 8
    for (std::size_t k = 0; k < LANES; ++k) {
        if (!series[k]) odd[k] = stumpff_odd(psi[k], x[k]);
    }
#pragma GCC unroll 8
    for (std::size_t k = 0; k < LANES; ++k) {
        if (!series[k]) half[k] = stumpff_odd(psi[k], x[k] * 0.5);
    }
    bool fast = true;
#pragma GCC unroll 8
    for (std::size_t k = 0; k < LANES; ++k) {
        const StumpffPair sc = series[k] ? StumpffPair{stumpff_series_s(psi[k]), stumpff_series_c(psi[k])}
                                         : StumpffPair{stumpff_closed_s_from(psi[k], x[k], odd[k]),
                                                       stumpff_closed_c_from(psi[k], half[k])};
        fast &= universal_kepler_point_from(chi[k], lanes[k]->c.problem.terms, sc, points[k]);
    }
    return fast;
}

// How a step left the iteration: going on, converged (chi holds the root),
// or out of evaluations.
enum class Outcome { Running, Converged, Exhausted };

[[gnu::always_inline]] inline Outcome advance(NewtonState& s, const UniversalKeplerPoint& point) {
    if (newton_step(s, point)) return Outcome::Converged;
    return s.evaluation >= MAX_EVALUATIONS ? Outcome::Exhausted : Outcome::Running;
}

// What continue_solve returns for an iteration that ended so.
Result<double> solved(const NewtonState& s, Outcome outcome) {
    if (outcome == Outcome::Converged) return s.chi;
    return unsettled(s, CoreError::not_converged("propagate_universal", MAX_EVALUATIONS));
}

// One evaluation and step of a lane on its own, as continue_solve takes it:
// the result once the iteration ends.
std::optional<Result<double>> lane_step(Lane& lane) {
    const UniversalProblem& problem = lane.c.problem;
    UniversalKeplerPoint point;
    if (!problem.try_point(lane.s.chi, point)) {
        Result<UniversalKeplerPoint> checked = problem.checked_point(lane.s.chi);
        if (!checked.ok()) return unsettled(lane.s, checked.take_error());
        point = checked.value();
    }
    const Outcome outcome = advance(lane.s, point);
    if (outcome == Outcome::Running) return std::nullopt;
    return solved(lane.s, outcome);
}

// The batch form's cases, taken in order into LANES lanes whose iterations
// run side by side, step for step. A lane whose case has finished takes the
// next; once fewer cases than lanes are left, each runs on alone. Cases that
// need no solve, or none in an analytic bracket, are finished as they are
// taken. Every case takes the very steps it takes alone, so its bits and its
// error are those of propagate_universal.
class LanedPropagation {
public:
    LanedPropagation(std::span<CartesianState> states, std::span<const double> dts, std::size_t begin,
                     std::size_t end, double mu, FirstError& errors)
        : states_(states), dts_(dts), next_(begin), end_(end), mu_(mu), errors_(errors) {}

    void run() {
        std::array<std::optional<Lane>, LANES> lanes;
        for (std::optional<Lane>& lane : lanes) lane = take();
        const auto every_lane_runs = [&] {
            return std::all_of(lanes.begin(), lanes.end(),
                               [](const std::optional<Lane>& lane) { return lane.has_value(); });
        };
        while (every_lane_runs()) {
            std::array<Lane*, LANES> running;
            for (std::size_t k = 0; k < LANES; ++k) running[k] = &*lanes[k];
            std::array<UniversalKeplerPoint, LANES> points;
            if (try_points(running, points)) {
                std::array<Outcome, LANES> outcomes;
#pragma GCC unroll 8
                for (std::size_t k = 0; k < LANES; ++k) outcomes[k] = advance(running[k]->s, points[k]);
#pragma GCC unroll 8
                for (std::size_t k = 0; k < LANES; ++k) {
                    if (outcomes[k] == Outcome::Running) continue;
                    lanes[k] = replace(*running[k], solved(running[k]->s, outcomes[k]));
                }
            } else {
                for (std::size_t k = 0; k < LANES; ++k) {
                    std::optional<Result<double>> chi = lane_step(*running[k]);
                    if (chi) lanes[k] = replace(*running[k], *chi);
                }
            }
        }
        for (std::optional<Lane>& lane : lanes) {
            if (lane) finish_lane(*lane, continue_solve(lane->c.problem, lane->s));
        }
    }

private:
    // The next case that needs solving in its analytic bracket, finishing
    // those before it.
    std::optional<Lane> take() {
        while (next_ < end_) {
            const std::size_t i = next_++;
            if (std::optional<Result<CartesianState>> straight =
                    detail::straight_first(states_[i], dts_[i], mu_, "propagate_universal")) {
                store(i, std::move(*straight));
                continue;
            }
            Prepared prepared = prepare(states_[i], dts_[i], mu_, decided_units(states_[i], mu_));
            if (prepared.result) {
                store(i, std::move(*prepared.result));
                continue;
            }
            if (!prepared.pending) {
                store(i, propagate_in_own_units(states_[i], dts_[i], mu_, prepared.units, nullptr));
                continue;
            }
            const UniversalCase& c = *prepared.pending;
            const std::optional<Bracket> bracket = analytic_bracket(c.problem, c.chi0, c.period);
            if (!bracket) {
                store(i, propagate_bracketed(c, bracket));
                continue;
            }
            return Lane{i, c, NewtonState{bracket->lo, bracket->hi, bracket->start, 0, step_floor(c.problem), NO_COARSE_ROOT}};
        }
        return std::nullopt;
    }

    void finish_lane(const Lane& lane, const Result<double>& chi) { store(lane.index, finish(lane.c, chi)); }

    // Finishes the lane's case and takes the next.
    std::optional<Lane> replace(const Lane& lane, const Result<double>& chi) {
        finish_lane(lane, chi);
        return take();
    }

    void store(std::size_t i, Result<CartesianState> result) {
        if (result.ok()) {
            states_[i] = result.value();
        } else {
            errors_.record(i, detail::refusal(states_[i], dts_[i], mu_, result.take_error(), "propagate_universal"));
        }
    }

    std::span<CartesianState> states_;
    std::span<const double> dts_;
    std::size_t next_;
    std::size_t end_;
    double mu_;
    FirstError& errors_;
};

}  // namespace

Result<CartesianState> propagate_universal(const CartesianState& state, double dt, double mu) {
    if (std::optional<Result<CartesianState>> straight = detail::straight_first(state, dt, mu, "propagate_universal")) {
        return std::move(*straight);
    }
    Result<CartesianState> result = propagate_case(state, dt, mu, decided_units(state, mu), nullptr);
    if (result.ok()) return result;
    return detail::refusal(state, dt, mu, result.take_error(), "propagate_universal");
}

Result<CartesianState> detail::propagate_universal_keeping_root(const CartesianState& state, double dt, double mu,
                                                                const OwnUnits& units, double& kept_root) {
    return propagate_case(state, dt, mu, units, &kept_root);
}

void propagate_universal_in_place(std::span<CartesianState> states, std::span<const double> dts, std::size_t begin,
                                  std::size_t end, double mu, FirstError& errors) {
    LanedPropagation(states, dts, begin, end, mu, errors).run();
}

}  // namespace orvex
