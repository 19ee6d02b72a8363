// The two-body kernels: Stumpff's functions, Kepler's equation in each of its
// variables, and the bracketed Newton iteration that solves them, each written
// once as a template over its scalar, as a formula is written once for
// doubles and for dual numbers: double for the propagations and the public
// forms, DoubleDouble and ExtendedDual for the transition matrix's uniform
// form. Each kernel fixes its order of operations, so that instantiated at
// double it performs the very operations of a double formula written out,
// and its bits are those.
//
// The kernels take the values of the circular or hyperbolic functions they
// need as arguments where callers share them between several formulas (a
// residual and its slope at one anomaly); they check nothing: the callers
// check their inputs and the finiteness of what they return.
#pragma once

#include <array>
#include <cmath>
#include <optional>

#include "core/double_double.hpp"
#include "core/double_double_lanes.hpp"

namespace orvex::kernel {

// The leading double of a scalar: what a test or a stopping rule reads.
inline double lead(double x) noexcept { return x; }
inline double lead(const DoubleDouble& x) noexcept { return x.hi; }

// --- Stumpff's functions --------------------------------------------------
// c_n(z) = sum_k (-z)^k / (n + 2k)!: C = c2 and S = c3 of the universal
// variable, and c0..c5 of Goodyear's functions.

// The series first + first (-z) / ((n0 - 1) n0) + ... over n = n0, n0 + 2, ...,
// n_last, stopping once a term falls below `tolerance` of the sum.
template <class T>
T stumpff_series(const T& z, const T& first, int n0, int n_last, double tolerance) {
    T sum = first;
    T term = first;
    for (int n = n0; n <= n_last; n += 2) {
        const double denominator = static_cast<double>((n - 1) * n);
        term = term * ((-z) / denominator);
        sum = sum + term;
        if (std::fabs(lead(term)) <= std::fabs(lead(sum)) * tolerance) break;
    }
    return sum;
}

// c2..c5 of z from the series of c4 and c5 (`terms` terms at most, to
// `tolerance` of the sum) and c_n = 1/n! - z c_(n+2), where the series
// terms fall fast (|z| within some tens): no sum cancels.
template <class T>
struct StumpffTail {
    T c2, c3, c4, c5;
};

template <class T>
StumpffTail<T> stumpff_tail(const T& z, int terms, double tolerance) {
    const T c4 = stumpff_series(z, T(1.0) / 24.0, 6, 6 + 2 * terms, tolerance);
    const T c5 = stumpff_series(z, T(1.0) / 120.0, 7, 7 + 2 * terms, tolerance);
    return {0.5 - z * c4, T(1.0) / 6.0 - z * c5, c4, c5};
}

// In double-doubles, the series of c4 and c5 run side by side in two vector
// lanes, each lane through the operations of stumpff_series (the bits of the
// form above): a lane whose series has stopped keeps its sum while the other
// runs on. The factors -z / ((n - 1) n) of two terms of both series, which
// do not depend on the terms, are formed four at a time.
inline StumpffTail<DoubleDouble> stumpff_tail(const DoubleDouble& z, int terms, double tolerance) {
    using dd_lanes::V2;
    using dd_lanes::V4;
    using Pair = dd_lanes::Lanes<V2>;
    using Quad = dd_lanes::Lanes<V4>;
    const DoubleDouble first4 = DoubleDouble(1.0) / 24.0, first5 = DoubleDouble(1.0) / 120.0;
    Pair sum{V2{first4.hi, first5.hi}, V2{first4.lo, first5.lo}};
    Pair term = sum;
    const Quad minus_z = Quad::splat(-z);
    const V2 reach = dd_lanes::splat<V2>(tolerance);
    // All bits set in a lane whose series runs on.
    auto running = V2{} == V2{};
    // One term of both series by the factors in lanes 2 half, 2 half + 1 of
    // `factors`; whether either runs on.
    const auto step = [&](const Quad& factors, int half) {
        term = term * Pair{V2{factors.hi[2 * half], factors.hi[2 * half + 1]},
                           V2{factors.lo[2 * half], factors.lo[2 * half + 1]}};
        const Pair next = sum + term;
        sum.hi = running ? next.hi : sum.hi;
        sum.lo = running ? next.lo : sum.lo;
        running &= ~(dd_lanes::magnitude(term.hi) <= dd_lanes::magnitude(next.hi) * reach);
        return running[0] || running[1];
    };
    for (int k = 0; k <= terms; k += 2) {
        const int n = 6 + 2 * k;
        const V4 denominators{static_cast<double>((n - 1) * n), static_cast<double>(n * (n + 1)),
                              static_cast<double>((n + 1) * (n + 2)), static_cast<double>((n + 2) * (n + 3))};
        const Quad factors = dd_lanes::divided_by_positive(minus_z, denominators);
        if (!step(factors, 0) || k + 1 > terms || !step(factors, 1)) break;
    }
    const DoubleDouble c4 = sum.lane(0), c5 = sum.lane(1);
    return {0.5 - z * c4, DoubleDouble(1.0) / 6.0 - z * c5, c4, c5};
}

// Whether stumpff_functions (below) takes z by its series.
template <class T>
bool within_series_reach(const T& z, double reach) {
    return std::fabs(lead(z)) <= reach;
}

// c4 and c5 of z beyond the reach (below), from c2 and c3:
// c_n = (c_(n-2) - 1/(n-2)!) / -z.
template <class T>
void stumpff_c4_c5_beyond_reach(std::array<T, 6>& c, const T& z) {
    const T minus_z = -z;
    c[4] = (c[2] - 0.5) / minus_z;
    c[5] = (c[3] - T(1.0) / 6.0) / minus_z;
}

// Completes the c0..c5 that stumpff_functions gave for a `count` of 4 to
// what a count of 6 gives: c4 and c5 are then missing only beyond the reach.
template <class T>
void stumpff_complete(std::array<T, 6>& c, const T& z, double reach) {
    if (!within_series_reach(z, reach)) stumpff_c4_c5_beyond_reach(c, z);
}

// c0..c5 of z. Within |z| <= reach, c4 and c5 by their series (on an
// ellipse, where z stays below (2 pi)^2, its terms exceed the sum by a
// factor of 8 at most) and the rest by c_n = 1/n! - z c_(n+2); beyond it, on
// a hyperbola (z = -H^2, H above 6.4 for a reach of 41), from sinh H and
// cosh H, whose differences from their first terms no longer cancel. None
// for z beyond the reach on an ellipse, or where cosh H leaves the doubles.
// A `count` of 4 asks for c0..c3 only: c4 and c5 are then formed only where
// the others come from them (and are left zero where they do not; beyond the
// reach, stumpff_complete forms them later as a count of 6 would).
template <class T>
std::optional<std::array<T, 6>> stumpff_functions(const T& z, double reach, int terms, double tolerance,
                                                  int count = 6) {
    std::array<T, 6> c{};
    if (within_series_reach(z, reach)) {
        const StumpffTail<T> tail = stumpff_tail(z, terms, tolerance);
        c[4] = tail.c4;
        c[5] = tail.c5;
        c[3] = tail.c3;
        c[2] = tail.c2;
        c[1] = 1.0 - z * c[3];
        c[0] = 1.0 - z * c[2];
        return c;
    }
    if (!(lead(z) < 0.0) || !std::isfinite(lead(z))) return std::nullopt;
    const T minus_z = -z;
    const T h = sqrt(minus_z);
    const auto p = sinh_cosh(h);
    if (!std::isfinite(lead(p.cosh))) return std::nullopt;
    c[0] = p.cosh;
    c[1] = p.sinh / h;
    c[2] = (p.cosh - 1.0) / minus_z;
    c[3] = (p.sinh - h) / (h * minus_z);
    if (count > 4) stumpff_c4_c5_beyond_reach(c, z);
    return c;
}

// --- Kepler's equation in the eccentric anomaly E, 0 <= e < 1 -------------
// M(E) = E - e sin E; F(E) = M(E) - M, F' = 1 - e cos E, F'' = e sin E.
template <class T>
T elliptic_mean_anomaly(const T& ea, const T& sin_ea, const T& e) {
    return ea - e * sin_ea;
}
template <class T>
T elliptic_kepler(const T& ea, const T& sin_ea, const T& e, const T& m) {
    return elliptic_mean_anomaly(ea, sin_ea, e) - m;
}
template <class T>
T elliptic_kepler_slope(const T& cos_ea, const T& e) {
    return 1.0 - e * cos_ea;
}
template <class T>
T elliptic_kepler_curvature(const T& sin_ea, const T& e) {
    return e * sin_ea;
}

// --- Kepler's equation in the hyperbolic anomaly H, e > 1 -----------------
// M(H) = e sinh H - H; F(H) = M(H) - M, F' = e cosh H - 1, F'' = e sinh H.
template <class T>
T hyperbolic_mean_anomaly(const T& h, const T& sinh_h, const T& e) {
    return e * sinh_h - h;
}
template <class T>
T hyperbolic_kepler(const T& h, const T& sinh_h, const T& e, const T& m) {
    return hyperbolic_mean_anomaly(h, sinh_h, e) - m;
}
template <class T>
T hyperbolic_kepler_slope(const T& cosh_h, const T& e) {
    return e * cosh_h - 1.0;
}
template <class T>
T hyperbolic_kepler_curvature(const T& sinh_h, const T& e) {
    return e * sinh_h;
}

// --- Kepler's equation in the anomaly swept over an arc -------------------
// With k = sigma0 / sqrt(|a|) and q = 1 - r0 / a, and dM the mean anomaly
// swept:
//   elliptic, in dE:   F = (dE - dM) + k (1 - cos dE) - q sin dE,
//                      F' = (k sin dE + 1) - q cos dE = r / a,
//                      F'' = k cos dE + q sin dE;
//   hyperbolic, in dH: F = q sinh dH + (-dM - dH) + k (cosh dH - 1),
//                      F' = (k sinh dH - 1) + q cosh dH = r / |a|,
//                      F'' = k cosh dH + q sinh dH.
template <class T>
T elliptic_difference(const T& x, const T& sin_x, const T& cos_x, const T& dm, const T& k, const T& q) {
    return ((x - dm) + k * (1.0 - cos_x)) - q * sin_x;
}
template <class T>
T elliptic_difference_slope(const T& sin_x, const T& cos_x, const T& k, const T& q) {
    return (k * sin_x + 1.0) - q * cos_x;
}
template <class T>
T elliptic_difference_curvature(const T& sin_x, const T& cos_x, const T& k, const T& q) {
    return cos_x * k + sin_x * q;
}
template <class T>
T hyperbolic_difference(const T& x, const T& sinh_x, const T& cosh_x, const T& dm, const T& k, const T& q) {
    return q * sinh_x + ((-dm - x) + k * (cosh_x - 1.0));
}
template <class T>
T hyperbolic_difference_slope(const T& sinh_x, const T& cosh_x, const T& k, const T& q) {
    return (k * sinh_x - 1.0) + q * cosh_x;
}
template <class T>
T hyperbolic_difference_curvature(const T& sinh_x, const T& cosh_x, const T& k, const T& q) {
    return k * cosh_x + q * sinh_x;
}

// sinh x - x without its cancellation: the series below |x| = 1 (the terms
// beyond x^19 / 19! lie below a quarter of an ulp of the sum there).
inline double sinh_minus_identity(double x, double sinh_x) {
    if (!(std::fabs(x) < 1.0)) return sinh_x - x;
    const double x2 = x * x;
    double sum = 1.0;
    for (double denominator : {342.0, 272.0, 210.0, 156.0, 110.0, 72.0, 42.0, 20.0}) {
        sum = 1.0 + (x2 / denominator) * sum;
    }
    return (x * x2 / 6.0) * sum;
}

// The hyperbolic form near the parabola, free of the cancellation of
// q sinh dH against dH: with e1 = -r0 / a = q - 1 and
// cosh dH - 1 = sinh^2 dH / (cosh dH + 1) (`cm1`),
//   F = (e1 sinh dH + (sinh dH - dH)) + (k cm1 - dM),
//   F' = (e1 cosh dH + cm1) + k sinh dH.
inline double near_parabolic_difference(double x, double sinh_x, double cm1, double dm, double k, double e1) {
    return (e1 * sinh_x + sinh_minus_identity(x, sinh_x)) + (k * cm1 - dm);
}
inline double near_parabolic_difference_slope(double sinh_x, double cosh_x, double cm1, double k, double e1) {
    return (e1 * cosh_x + cm1) + k * sinh_x;
}

// --- Kepler's equation in the universal anomaly ---------------------------
// In chi (Battin's form, with S = c3 and C = c2 of psi = alpha chi^2, and
// sigma = r0 vr0 / sqrt(mu)):
//   F = r0 chi + (1 - alpha r0) chi^3 S + sigma chi^2 C - sqrt(mu) dt,
//   F' = r0 + (1 - alpha r0) chi^2 C + sigma chi (1 - psi S)  (the radius).
// The parts that do not depend on chi, for iterations that evaluate them at
// many chi.
template <class T>
struct UniversalTerms {
    T r0;
    T alpha;
    T sqrt_mu;
    T one_minus_r0_alpha;  // 1 - r0 alpha
    T r0_vr0;              // r0 vr0
    T sigma;               // r0 vr0 / sqrt(mu)
    T time_term;           // delta_time sqrt(mu)
};

template <class T>
UniversalTerms<T> universal_terms(const T& delta_time, const T& r0, const T& vr0, const T& alpha, const T& sqrt_mu) {
    return {r0, alpha, sqrt_mu, 1.0 - r0 * alpha, r0 * vr0, (r0 * vr0) / sqrt_mu, delta_time * sqrt_mu};
}

template <class T>
T universal_kepler(const T& chi, const UniversalTerms<T>& k, const T& s, const T& c) {
    return chi * k.r0 + ((chi * (chi * chi)) * k.one_minus_r0_alpha * s +
                         ((((chi * chi) * k.r0_vr0) * c) / k.sqrt_mu - k.time_term));
}

template <class T>
T universal_kepler_slope(const T& chi, const UniversalTerms<T>& k, const T& s, const T& c) {
    return k.r0 + (((chi * chi) * k.one_minus_r0_alpha) * c + (chi * k.sigma) * (1.0 - ((chi * chi) * k.alpha) * s));
}

// In the regularized time s (ds/dt = 1/r), with Goodyear's functions
// G_n = s^n c_n(beta s^2), beta = 2 mu / r0 - v0^2 and sigma = R0.V0:
//   F = r0 G1 + sigma G2 + mu G3 - t,   F' = r0 G0 + sigma G1 + mu G2 = r.
template <class R, class G>
auto goodyear_kepler(const R& r0, const R& sigma, double mu, const std::array<G, 6>& g, const R& t) {
    return ((r0 * g[1] + sigma * g[2]) + mu * g[3]) - t;
}
template <class R, class G>
auto goodyear_radius(const R& r0, const R& sigma, double mu, const std::array<G, 6>& g) {
    return (r0 * g[0] + sigma * g[1]) + mu * g[2];
}

// --- Kepler's equation of the close passage -------------------------------
// On a hyperbola flown in towards the centre and out again, in the
// hyperbolic anomaly u swept, with A growing with e^u, B decaying with e^-u
// and N the mean anomaly swept:
//   F = (A (e^u - 1) - B (e^-u - 1) - u) - N,   F' = (A e^u + B e^-u) - 1.
// A = ((1 - alpha r0) + sigma0 sqrt(-alpha)) / 2 cancels when flown inwards
// (sigma0 < 0); uncancelled_growing gives it without that cancellation.
template <class C, class U>
C passage_kepler(const C& growing, const C& decaying, const U& u, const C& n) {
    using std::expm1;
    return ((growing * expm1(u) - decaying * expm1(-u)) - u) - n;
}
template <class C, class U>
C passage_kepler_slope(const C& growing, const C& decaying, const U& u) {
    using std::exp;
    return (growing * exp(u) + decaying * exp(-u)) - 1.0;
}

// The terms of the close passage that do not cancel as they stand, from
// -alpha, r0, sigma0 = r0 vr0 / sqrt(mu) and sqrt(-alpha):
//   passage_radial = 1 - alpha r0,
//   B = ((1 - alpha r0) - sigma0 sqrt(-alpha)) / 2 (positive for sigma0 < 0),
//   N = sqrt(-alpha)^3 (sqrt(mu) t).
template <class T>
T passage_radial(const T& minus_alpha, const T& r0) {
    return 1.0 + minus_alpha * r0;
}
template <class T>
T passage_decaying(const T& radial, const T& sigma0, const T& root_beta) {
    return (radial - sigma0 * root_beta) * 0.5;
}
template <class T, class S>
T passage_mean_anomaly(const T& root_beta, const S& sqrt_mu, const S& t) {
    return (root_beta * (root_beta * root_beta)) * (sqrt_mu * t);
}

// A of the close passage without its cancellation, from mu, r0, the speed v,
// w = sqrt(mu) sqrt(-alpha) (so that v^2 - w^2 = 2 mu / r0), h^2 and the
// radial speed vr0 < 0:
//   2A = (2 mu / r0) / (v + w)^2 + w h^2 / (mu r0 (v - vr0)),
// whose terms are both positive.
template <class T>
T uncancelled_growing(double mu, const T& r0, const T& v, const T& w, const T& hh, const T& vr0) {
    return 0.5 * (((2.0 * mu) / r0) / ((v + w) * (v + w)) + (w * hh) / ((mu * r0) * (v - vr0)));
}

// --- One bracketed Newton iteration ------------------------------------------
// The root of an increasing function by Newton's method from `start`, inside
// a bracket [lo, hi] that holds it (an end may be open, +-infinity). Each
// evaluation moves an end of the bracket to the point evaluated, by the sign
// of the residual there; a Newton step that leaves the bracket is replaced
// by a split of it (split_bracket), or towards an open end by a step twice
// as far from the other; a point where the function leaves the scalar's
// range lies far from the root, on its own side of zero. Where a few steps
// in a row leave the bracket more than half as wide (a step creeping down an
// exponential from far above the root), the next splits it.
//
// It stops by step_settled: the root is the Newton step's end once the step
// is at most `tolerance` times max(|end|, floor); and it stops once the
// bracket has closed (no scalar lies strictly between its ends) on the point
// at which it was last split.
// `point(x)` gives std::optional<NewtonPoint<T>>: the residual and the slope
// at x, or none where they leave the range.
// The one stopping rule of every Newton iteration on Kepler's equation: a
// step at most `tolerance` times max(|end|, floor), `end` the step's end.
// The tolerance follows the scalar's precision, the floor the scale below
// which the iterate's absolute round-off is all that is asked (1 where the
// equation is posed in units of the problem, 0 for a relative test).
inline bool step_settled(double step, double end, double tolerance, double floor) {
    const double size = std::fabs(end);
    return std::fabs(step) <= tolerance * (size > floor ? size : floor);
}

// Newton's candidate where it lies strictly inside the bracket [lo, hi],
// else the bracket's middle: where the solvers in doubles step next.
// `newton` tells which it was (a bisection's step says nothing of the
// root's distance, so a solver may stop on Newton's steps alone).
inline double newton_or_middle(double candidate, double lo, double hi, bool& newton) {
    newton = std::isfinite(candidate) && candidate > lo && candidate < hi;
    return newton ? candidate : (lo + hi) * 0.5;
}
inline double newton_or_middle(double candidate, double lo, double hi) {
    bool newton;
    return newton_or_middle(candidate, lo, hi, newton);
}

// One Newton step inside a bracket [lo, hi] that holds the root of an
// increasing function, from its residual f and slope at x: the end on f's
// side moves to x, and the next iterate is newton_or_middle's. The loops of
// the solvers in doubles take their steps so, each with its own exits.
inline double bracketed_step(double x, double f, double slope, double& lo, double& hi, bool& newton) {
    if (f > 0.0) {
        hi = x;
    } else {
        lo = x;
    }
    return newton_or_middle(x - f / slope, lo, hi, newton);
}
inline double bracketed_step(double x, double f, double slope, double& lo, double& hi) {
    bool newton;
    return bracketed_step(x, f, slope, lo, hi, newton);
}

template <class T>
struct NewtonPoint {
    T residual;
    T slope;
};

enum class RootEnd { converged, closed, exhausted };

template <class T>
struct Root {
    T value;
    RootEnd end;
    bool found() const { return end != RootEnd::exhausted; }
};

// Whether x lies strictly between lo and hi (either may be infinite).
template <class T>
bool strictly_inside(const T& x, const T& lo, const T& hi) {
    if (!std::isfinite(lead(x))) return false;
    const bool above = std::isfinite(lead(lo)) ? lead(x - lo) > 0.0 : lead(lo) < 0.0;
    const bool below = std::isfinite(lead(hi)) ? lead(hi - x) > 0.0 : lead(hi) > 0.0;
    return above && below;
}

// The point at which a closed bracket is split: its middle, or where it
// spans many binary orders of magnitude on one side of zero (a point far
// beyond the root), its geometric middle, or 2^-16 of its far end where
// the near one is zero.
template <class T>
T split_bracket(const T& low, const T& high) {
    constexpr double SPAN = 16.0;
    const double l = lead(low), h = lead(high);
    if (l > 0.0 && h > SPAN * l) return T(std::sqrt(l * h));
    if (h < 0.0 && l < SPAN * h) return T(-std::sqrt(l * h));
    if (l == 0.0 && h > 0.0) return high * 0x1p-16;
    if (h == 0.0 && l < 0.0) return low * 0x1p-16;
    return (low + high) * 0.5;
}

template <class T, class Point>
Root<T> bracketed_newton(Point point, const T& start, T low, T high, double tolerance, double floor,
                         int evaluations) {
    T x = start;
    // The bracket's span when Newton's method last had to halve it.
    double span = INFINITY;
    int creeping = 0;
    for (int evaluation = 0; evaluation < evaluations; ++evaluation) {
        const auto p = point(x);
        T next(NAN);
        if (p) {
            if (lead(p->residual) < 0.0) {
                low = x;
            } else {
                high = x;
            }
            const T step = p->residual / p->slope;
            next = x - step;
            if (step_settled(lead(step), lead(next), tolerance, floor)) return {next, RootEnd::converged};
        } else if (lead(x) > 0.0) {
            high = x;
        } else {
            low = x;
        }
        const double width = lead(high - low);
        if (std::isfinite(width) && !(width <= 0.5 * span)) {
            if (++creeping > 3) next = T(NAN);
        } else {
            span = width;
            creeping = 0;
        }
        if (!strictly_inside(next, low, high)) {
            creeping = 0;
            if (std::isfinite(lead(low)) && std::isfinite(lead(high))) {
                next = split_bracket(low, high);
                if (!strictly_inside(next, low, high)) return {next, RootEnd::closed};
            } else if (std::isfinite(lead(low))) {
                next = low + (std::fabs(lead(x) - lead(low)) + 1.0) * 2.0;
            } else {
                next = high - (std::fabs(lead(high) - lead(x)) + 1.0) * 2.0;
            }
        }
        x = next;
    }
    return {x, RootEnd::exhausted};
}

}  // namespace orvex::kernel
