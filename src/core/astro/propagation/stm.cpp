#include "core/astro/propagation/stm.hpp"

#include <array>
#include <cmath>
#include <optional>
#include <utility>

#include "core/astro/propagation/lagrangian.hpp"
#include "core/astro/propagation/universal.hpp"
#include "core/astro/stumpff.hpp"
#include "core/constants.hpp"
#include "core/double_double.hpp"

namespace orvex {

namespace {

using constants::TWO_PI;

// Row of the six partial derivatives of a scalar with respect to the initial
// state (x, y, z, vx, vy, vz).
template <class T>
using Gradient = std::array<T, 6>;

// Gradients of the Lagrange coefficients F, G, Fdot, Gdot.
template <class T>
struct CoefficientGradients {
    Gradient<T> f;
    Gradient<T> g;
    Gradient<T> f_dot;
    Gradient<T> g_dot;
};

// The gradients that do not depend on the kind of conic.
template <class T>
struct CommonGradients {
    Gradient<T> r0;
    Gradient<T> sigma0;
    Gradient<T> a;
    Gradient<T> q;
};

// What the gradients read of a propagation: its radii, energy and elements,
// the anomaly difference x with its circular (ellipse) or hyperbolic
// functions, the Lagrange coefficients, and sqrt(mu). In doubles, the
// propagation's own record; in double-doubles, one formed again from the
// initial state.
template <class T>
struct ArcRecord {
    T sqrt_mu;
    T r0, r, sigma0, energy, a, k, q;
    T x, sin_x, cos_x;
    T f, g, f_dot, g_dot;
};

ArcRecord<double> propagation_record(const TwoBodyPropagation& p, double sqrt_mu) {
    const double x = p.delta_anomaly;
    const bool elliptic = p.semi_major_axis > 0.0;
    return {sqrt_mu, p.initial_radius, p.final_radius, p.sigma0, p.energy, p.semi_major_axis, p.scaled_sigma0,
            p.radius_complement, x, elliptic ? std::sin(x) : std::sinh(x), elliptic ? std::cos(x) : std::cosh(x),
            p.lagrange_f, p.lagrange_g, p.lagrange_f_dot, p.lagrange_g_dot};
}

template <class T>
CommonGradients<T> common_gradients(const CartesianState& s, const ArcRecord<T>& p, double mu) {
    const T& sqrt_mu = p.sqrt_mu;
    const T r0 = p.r0;
    const T energy = p.energy;
    const T a = p.a;
    CommonGradients<T> out;
    const Gradient<T> velocity_part{0.0, 0.0, 0.0, s[3], s[4], s[5]};
    const T c_energy = mu / (r0 * r0);
    const T c_a = mu / (2.0 * (energy * energy));
    const T c_q = r0 / (a * a);
    for (int j = 0; j < 6; ++j) {
        out.r0[j] = j < 3 ? T(s[j]) / r0 : T(0.0);
        const T d_energy = c_energy * out.r0[j] + velocity_part[j];
        out.sigma0[j] = T(s[(j + 3) % 6]) / sqrt_mu;
        out.a[j] = c_a * d_energy;
        out.q[j] = c_q * out.a[j] - out.r0[j] / a;
    }
    return out;
}

// Gradients of F, G, Fdot and Gdot through the anomaly difference x, one form
// for both conics: SIGN = +1 on an ellipse (x = dE, circular functions), -1 on
// a hyperbola (x = dH, hyperbolic functions). Multiplying by SIGN only flips
// signs, which is exact; the two sums whose terms group differently on the
// two conics are written out for each.
template <int SIGN, class T>
CoefficientGradients<T> conic_gradients(const ArcRecord<T>& p, const CommonGradients<T>& c, double dt) {
    using std::sqrt;
    const T& sqrt_mu = p.sqrt_mu;
    constexpr double sign = SIGN;
    constexpr bool elliptic = SIGN > 0;
    const T r0 = p.r0, r = p.r, sigma0 = p.sigma0;
    const T a = p.a, k = p.k, q = p.q;
    const T f = p.f;
    const T sqrt_abs_a = sqrt(sign * a);
    const T sin_x = p.sin_x;
    const T cos_x = p.cos_x;
    const T one_minus_c = 1.0 - cos_x;

    const T sa3 = (sqrt_abs_a * sqrt_abs_a) * sqrt_abs_a;
    const T c_k = sign * (sigma0 / (2.0 * sa3));
    const T c_dm = (((-sign * 1.5) * T(dt)) * sqrt_mu) / ((sa3 * sqrt_abs_a) * sqrt_abs_a);
    const T denominator = elliptic ? (k * sin_x + 1.0) - q * cos_x : (k * sin_x + q * cos_x) - 1.0;
    const T r_a = one_minus_c + sign * ((sigma0 * sin_x) / (2.0 * sqrt_abs_a));
    const T r_dx = elliptic ? (sigma0 * sqrt_abs_a) * cos_x - (r0 - a) * sin_x
                            : (r0 - a) * sin_x + (sigma0 * sqrt_abs_a) * cos_x;
    const T sa_s = sqrt_abs_a * sin_x;
    const T f_r0 = (a * one_minus_c) / (r0 * r0);
    const T f_a = one_minus_c / r0;
    const T f_dx = (a * sin_x) / r0;
    const T g_a = sign * ((r0 * sin_x) / (2.0 * sqrt_abs_a));
    const T g_dx = (r0 * sqrt_abs_a) * cos_x;
    const T g_f = r0 * sigma0;
    const T fd_r0 = sa_s / (r * (r0 * r0));
    const T fd_dx = (sqrt_abs_a * cos_x) / (r0 * r);
    const T fd_a = sin_x / (((2.0 * sqrt_abs_a) * r0) * r);
    const T fd_r = sa_s / (r0 * (r * r));
    const T gd_a = one_minus_c / r;
    const T gd_r = (a * one_minus_c) / (r * r);
    const T gd_dx = (a * sin_x) / r;

    CoefficientGradients<T> out;
    for (int j = 0; j < 6; ++j) {
        const T dk = c.sigma0[j] / sqrt_abs_a - c_k * c.a[j];
        const T dm = c_dm * c.a[j];
        const T dx = ((dm - (sign * one_minus_c) * dk) + sign * (sin_x * c.q[j])) / denominator;
        const T dr = ((cos_x * c.r0[j] + r_a * c.a[j]) + r_dx * dx) + sa_s * c.sigma0[j];
        out.f[j] = (f_r0 * c.r0[j] - f_a * c.a[j]) - sign * (f_dx * dx);
        out.g[j] = ((((g_a * c.a[j] + sa_s * c.r0[j]) + g_dx * dx) +
                     (1.0 - f) * (sigma0 * c.r0[j] + r0 * c.sigma0[j])) -
                    g_f * out.f[j]) /
                   sqrt_mu;
        out.f_dot[j] = sqrt_mu * (((fd_r0 * c.r0[j] - fd_dx * dx) - sign * (fd_a * c.a[j])) + fd_r * dr);
        out.g_dot[j] = (-gd_a * c.a[j] + gd_r * dr) - sign * (gd_dx * dx);
    }
    return out;
}

// The matrix from the gradients: the final state is F R0 + G V0 and
// Fdot R0 + Gdot V0.
template <class T>
Matrix6x6 gradient_matrix(const CartesianState& state, const ArcRecord<T>& p, double mu, double dt) {
    const CommonGradients<T> common = common_gradients(state, p, mu);
    const CoefficientGradients<T> d = to_double(p.a) > 0.0 ? conic_gradients<1>(p, common, dt)
                                                           : conic_gradients<-1>(p, common, dt);
    Matrix6x6 phi{};
    for (int i = 0; i < 3; ++i) {
        const T position = state[i];
        const T velocity = state[i + 3];
        for (int j = 0; j < 6; ++j) {
            const T upper = (j == i ? p.f : T(0.0)) + (j == i + 3 ? p.g : T(0.0));
            const T lower = (j == i ? p.f_dot : T(0.0)) + (j == i + 3 ? p.g_dot : T(0.0));
            phi[6 * i + j] = to_double((upper + position * d.f[j]) + velocity * d.g[j]);
            phi[6 * (i + 3) + j] = to_double((lower + position * d.f_dot[j]) + velocity * d.g_dot[j]);
        }
    }
    return phi;
}

// The record of a hyperbolic arc in double-doubles, formed again from the
// initial state with the propagation's anomaly difference `x` as the start
// of Newton's method on q sinh x + k (cosh x - 1) - x = n dt; none where that
// does not settle.
std::optional<ArcRecord<DoubleDouble>> extended_hyperbolic_record(const CartesianState& s, double dt, double mu,
                                                                  double x_start) {
    using DD = DoubleDouble;
    const DD x{s[0]}, y{s[1]}, z{s[2]}, vx{s[3]}, vy{s[4]}, vz{s[5]};
    ArcRecord<DD> out;
    const DD sqrt_mu = sqrt(DD(mu));
    out.sqrt_mu = sqrt_mu;
    out.r0 = sqrt((x * x + y * y) + z * z);
    out.energy = ((vx * vx + vy * vy) + vz * vz) * 0.5 - mu / out.r0;
    out.a = -mu / (out.energy + out.energy);
    out.sigma0 = ((x * vx + y * vy) + z * vz) / sqrt_mu;
    const DD sqrt_abs_a = sqrt(-out.a);
    out.k = out.sigma0 / sqrt_abs_a;
    out.q = 1.0 - out.r0 / out.a;
    const DD mean_anomaly = dt * (sqrt_mu / ((sqrt_abs_a * sqrt_abs_a) * sqrt_abs_a));
    const std::optional<DD> anomaly = newton_root(DD(x_start), [&](const DD& at) {
        const HyperbolicPair h = sinh_cosh(at);
        const DD residual = ((out.q * h.sinh + out.k * (h.cosh - 1.0)) - at) - mean_anomaly;
        const DD slope = (out.q * h.cosh + out.k * h.sinh) - 1.0;
        return residual / slope;
    });
    if (!anomaly) return std::nullopt;
    const HyperbolicPair h = sinh_cosh(*anomaly);
    if (!std::isfinite(h.cosh.hi)) return std::nullopt;
    const DD cosh_minus_one = h.cosh - 1.0;
    out.x = *anomaly;
    out.sin_x = h.sinh;
    out.cos_x = h.cosh;
    out.r = (out.a + (out.r0 - out.a) * h.cosh) + (out.sigma0 * sqrt_abs_a) * h.sinh;
    out.f = 1.0 + (out.a / out.r0) * cosh_minus_one;
    out.g = ((out.r0 * sqrt_abs_a) * h.sinh - (out.sigma0 * out.a) * cosh_minus_one) / sqrt_mu;
    out.f_dot = -((sqrt_mu * sqrt_abs_a) * h.sinh) / (out.r0 * out.r);
    out.g_dot = 1.0 + (out.a / out.r) * cosh_minus_one;
    return out;
}

// Far from parabolic on a hyperbola (q = 1 - r0/a = e cosh H0 large: a fast
// or light-body flyby), the gradients above are differences of terms about q
// times larger than the result, and lose about log2(q) bits. Past this point
// the matrix is formed from the end states instead.
constexpr double STRONGLY_HYPERBOLIC = 1048576.0;  // 2^20

// Over a short arc the gradients above, and the end-state scalars below
// taken from the propagation's coefficients, lose about log2(1/|x|) bits (x
// the anomaly difference swept): see short_arc_scalars. Below this |x| (so
// |alpha chi^2| < 1, where the series of the universal functions converge in
// a dozen terms) the matrix is formed from the end states with coefficients
// of the arc's own, on every conic; at and above it, as before.
constexpr double SHORT_ARC = 1.0;

// Near the parabola (|r0/a| small, on either conic) the gradient of a is
// mu/(2 E^2) times that of the energy, and the gradients above lose about
// 2 log2(|a|/r0) bits to cancellation. Inside detail::nearly_parabolic the
// matrix is formed from the end states instead, with universal functions that
// have no 1/alpha in them.

// The rest of a Taylor series of cosh or sinh (x2 = x^2) or of cos or sin
// (x2 = -x^2) from its term x^n/n! on.
double taylor_rest(double x2, double term, int n) {
    double sum = term;
    for (; n < 60; n += 2) {
        term = (term * x2) / static_cast<double>((n + 1) * (n + 2));
        const double next = sum + term;
        if (next == sum) break;
        sum = next;
    }
    return sum;
}

// cosh x - 1 - x^2/2 and sinh x - x - x^3/6 without cancellation for small x.
double cosh_tail(double x) {
    const double x2 = x * x;
    if (std::fabs(x) >= 3.0) return (std::cosh(x) - 1.0) - 0.5 * x2;
    return taylor_rest(x2, (x2 * x2) / 24.0, 4);
}

double sinh_tail(double x) {
    const double x2 = x * x;
    if (std::fabs(x) >= 3.0) return (std::sinh(x) - x) - (x * x2) / 6.0;
    return taylor_rest(x2, (x * (x2 * x2)) / 120.0, 5);
}

// cos x - 1 + x^2/2 and sin x - x + x^3/6, likewise.
double cos_tail(double x) {
    const double x2 = x * x;
    if (std::fabs(x) >= 3.0) return (std::cos(x) - 1.0) + 0.5 * x2;
    return taylor_rest(-x2, (x2 * x2) / 24.0, 4);
}

double sin_tail(double x) {
    const double x2 = x * x;
    if (std::fabs(x) >= 3.0) return (std::sin(x) - x) + (x * x2) / 6.0;
    return taylor_rest(-x2, (x * (x2 * x2)) / 120.0, 5);
}

// What the end-state form needs besides the initial state: the final state
// and radius, the Lagrange coefficients, 1 - F and Gdot - 1 formed directly,
// and C below.
struct EndStateScalars {
    CartesianState final_state;
    double f;
    double g;
    double f_dot;
    double g_dot;
    double r;
    double one_minus_f;
    double g_dot_minus_one;
    double c;
    double c_terms;  // the sum of the magnitudes of C's terms
};

// C = (3 U5 - chi U4) / sqrt(mu) - dt U2, with the magnitude of its terms.
void set_c(EndStateScalars& out, double chi, double u2, double u4, double u5, double dt, double sqrt_mu) {
    out.c = (3.0 * u5 - chi * u4) / sqrt_mu - dt * u2;
    out.c_terms = (std::fabs(3.0 * u5) + std::fabs(chi * u4)) / sqrt_mu + std::fabs(dt * u2);
}

// The coefficients and radius of the propagation itself.
EndStateScalars propagated_scalars(const TwoBodyPropagation& p) {
    EndStateScalars out{};
    out.final_state = p.matrix_final_state.value_or(p.final_state);
    out.f = p.lagrange_f;
    out.g = p.lagrange_g;
    out.f_dot = p.lagrange_f_dot;
    out.g_dot = p.lagrange_g_dot;
    out.r = p.final_radius;
    return out;
}

// The anomaly difference that belongs to dt itself. On an ellipse the
// propagation drops whole revolutions (the elliptic solve takes the mean
// anomaly in [0, 2 pi), so that a short arc backwards comes out near 2 pi,
// and the universal solve drops them from dt); the two differ by whole
// turns, and x by less than a turn from the mean anomaly, so the count of
// turns rounds unambiguously.
double anomaly_of_duration(const TwoBodyPropagation& p, double dt, double mu) {
    const double a = p.semi_major_axis;
    double x = p.delta_anomaly;
    if (a > 0.0) {
        const double turns = std::nearbyint((dt * std::sqrt(mu / (a * (a * a))) - x) / TWO_PI);
        x = x + turns * TWO_PI;
    }
    return x;
}

// A strongly hyperbolic state, from its hyperbolic anomaly difference.
EndStateScalars strongly_hyperbolic_scalars(const TwoBodyPropagation& p, double dt, double sqrt_mu) {
    const double r0 = p.initial_radius, r = p.final_radius, a = p.semi_major_axis;
    const double h = p.delta_anomaly;
    const double sa = std::sqrt(-a);
    const double c_minus_one = std::cosh(h) - 1.0;
    EndStateScalars out = propagated_scalars(p);
    out.one_minus_f = (a / r0) * (-c_minus_one);
    out.g_dot_minus_one = (a / r) * c_minus_one;
    const double chi = h * sa;
    const double u2 = (-a) * c_minus_one;
    const double u4 = (a * a) * cosh_tail(h);
    const double u5 = ((sa * sa) * (sa * sa) * sa) * sinh_tail(h);
    set_c(out, chi, u2, u4, u5, dt, sqrt_mu);
    return out;
}

// A nearly parabolic state on either conic. With x the anomaly difference and
// chi = x sqrt|a| the universal anomaly, U2 = |a| (1 - cos x) (cosh x - 1 on a
// hyperbola), U4 = a^2 (cos x - 1 + x^2/2) and U5 = |a|^(5/2) (x^3/6 - x + sin x)
// (the hyperbolic forms with cosh, sinh): each stays near its parabolic value
// chi^n/n! however large |a| is. 1 - cos x is taken as 2 sin^2(x/2).
EndStateScalars nearly_parabolic_scalars(const TwoBodyPropagation& p, double dt, double mu, double sqrt_mu) {
    const double r0 = p.initial_radius, r = p.final_radius, a = p.semi_major_axis;
    const bool elliptic = a > 0.0;
    const double x = anomaly_of_duration(p, dt, mu);
    const double abs_a = std::fabs(a);
    const double sa = std::sqrt(abs_a);
    const double half = elliptic ? std::sin(0.5 * x) : std::sinh(0.5 * x);
    const double u2 = abs_a * (2.0 * (half * half));
    const double chi = x * sa;
    const double u4 = (a * a) * (elliptic ? cos_tail(x) : cosh_tail(x));
    const double u5 = ((abs_a * abs_a) * sa) * (elliptic ? sin_tail(x) : sinh_tail(x));
    EndStateScalars out = propagated_scalars(p);
    out.one_minus_f = u2 / r0;
    out.g_dot_minus_one = -u2 / r;
    set_c(out, chi, u2, u4, u5, dt, sqrt_mu);
    return out;
}

// The Stumpff functions c2..c5 of psi = alpha chi^2 for |psi| < 1: c4 and c5
// from their series c_k = sum_j (-psi)^j / (k + 2j)! (the Stumpff module's
// summation; a dozen terms at most, fewer as psi shrinks), and
// c2 = 1/2 - psi c4, c3 = 1/6 - psi c5. Their terms fall by a factor of 30 at
// least, so no sum cancels.
struct StumpffSeries {
    double c2, c3, c4, c5;
};

StumpffSeries stumpff_series(double psi) {
    const double c4 = detail::stumpff_series(psi, 1.0 / 24.0, 6, 32);
    const double c5 = detail::stumpff_series(psi, 1.0 / 120.0, 7, 33);
    return {0.5 - psi * c4, 1.0 / 6.0 - psi * c5, c4, c5};
}

// The universal functions Un = chi^n cn(psi) of a short arc, U1 = chi (1 - psi c3),
// and the radius r = r0 + sigma0 U1 + q U2 they give (q = 1 - alpha r0).
struct ShortArcTerms {
    double u1, u2, u3, u4, u5;
    double r;
};

ShortArcTerms short_arc_terms(double chi, double alpha, double r0, double sigma0, double q) {
    const StumpffSeries c = stumpff_series(chi * (alpha * chi));
    const double chi2 = chi * chi;
    ShortArcTerms out;
    out.u1 = chi * (1.0 - (chi * (alpha * chi)) * c.c3);
    out.u2 = chi2 * c.c2;
    out.u3 = (chi2 * chi) * c.c3;
    out.u4 = (chi2 * chi2) * c.c4;
    out.u5 = ((chi2 * chi2) * chi) * c.c5;
    out.r = (r0 + sigma0 * out.u1) + q * out.u2;
    return out;
}

// At most this many Newton steps refine the anomaly of a short arc. The
// propagation's anomaly is the start, within a few ulps of the anomaly
// swept of the root: one step lands within an ulp, a second confirms it.
constexpr int SHORT_ARC_STEPS = 4;

// A short arc, |x| < SHORT_ARC. The propagation solves its anomaly equation
// to the last bits of the anomaly swept, which is as much as the final state
// needs; but the equation holds x - q sin x and 1 - cos x as differences
// (and on an ellipse a short arc backwards is one of nearly a whole turn), so
// x itself, and with it Fdot, 1 - F, G - dt and Gdot - 1, is good only to
// about eps/|x| of its own size, and the matrix is made of those. Kepler's
// equation in the universal anomaly,
//   sqrt(mu) dt = r0 chi + sigma0 U2 + q U3,   Un = chi^n cn(alpha chi^2),
// has no cancelling terms on a short arc (q U3 and sigma0 U2 are small
// beside r0 chi): a few Newton steps on it from the propagation's anomaly fix
// chi to its last bits, and the coefficients follow without cancellation:
//   1 - F = U2 / r0, G = dt - U3 / sqrt(mu), Fdot = -sqrt(mu) U1 / (r0 r),
//   Gdot - 1 = -U2 / r
// (r = r0 + sigma0 U1 + q U2 is the derivative of the equation).
EndStateScalars short_arc_scalars(const CartesianState& s, const TwoBodyPropagation& p, double dt, double x,
                                  double sqrt_mu) {
    const double r0 = p.initial_radius, a = p.semi_major_axis;
    const double sigma0 = p.sigma0, q = p.radius_complement;
    const double alpha = 1.0 / a;
    const double n_dt = sqrt_mu * dt;
    double chi = x * std::sqrt(std::fabs(a));
    ShortArcTerms u = short_arc_terms(chi, alpha, r0, sigma0, q);
    for (int step = 0; step < SHORT_ARC_STEPS; ++step) {
        const double residual = ((r0 * chi - n_dt) + sigma0 * u.u2) + q * u.u3;
        const double next = chi - residual / u.r;
        const bool settled = std::fabs(next - chi) <= 0x1p-53 * std::fabs(next);
        chi = next;
        u = short_arc_terms(chi, alpha, r0, sigma0, q);
        if (settled) break;
    }
    EndStateScalars out;
    out.one_minus_f = u.u2 / r0;
    out.f = 1.0 - out.one_minus_f;
    out.g = dt - u.u3 / sqrt_mu;
    set_c(out, chi, u.u2, u.u4, u.u5, dt, sqrt_mu);
    // The end position R0 + dr from the same coefficients, for the matrix
    // alone (the propagation's own, which may lie some ulps off where its
    // anomaly forms lose bits towards the parabola, is what the caller gets).
    // While the arc is short against r0 (chi^2 < 4 r0: |dr| about r0 at
    // most) r is its norm, as the R R^T / r^2 of the matrix wants; over a
    // longer arc, one that swings round a close periapsis, R0 + dr is itself a
    // difference, and r comes from the universal functions.
    for (int i = 0; i < 3; ++i) out.final_state[i] = s[i] + (out.g * s[i + 3] - out.one_minus_f * s[i]);
    out.r = chi * chi < 4.0 * r0 ? std::sqrt(radius_squared(out.final_state)) : u.r;
    out.f_dot = -(sqrt_mu * u.u1) / (r0 * out.r);
    out.g_dot_minus_one = -u.u2 / out.r;
    out.g_dot = 1.0 + out.g_dot_minus_one;
    for (int i = 0; i < 3; ++i) {
        out.final_state[i + 3] = s[i + 3] + (out.f_dot * s[i] + out.g_dot_minus_one * s[i + 3]);
    }
    return out;
}

using detail::digits_lost;
using detail::FormedMatrix;

// The transition matrix written with the end states, the Lagrange coefficients
// and one extra scalar C of the universal functions (Battin's form):
//   Phi_rr = (r/mu) dv dv^T + [r0 (1 - F) R R0^T + C V R0^T] / r0^3 + F I
//   Phi_rv = (r0/mu) (1 - F) [dr V0^T - dv R0^T] + (C/mu) V V0^T + G I
//   Phi_vr = -dv R0^T / r0^2 - R dv^T / r^2 - mu C R R0^T / (r^3 r0^3)
//            + Fdot [I - R R^T / r^2 + (R (R.V) - V r^2) dv^T / (mu r)]
//   Phi_vv = (r0/mu) dv dv^T + [r0 (1 - F) R R0^T - C R V0^T] / r^3 + Gdot I
// with dr = R - R0, dv = V - V0 and C = (3 U5 - chi U4)/sqrt(mu) - dt U2. Every
// difference from the identity (1 - F, Gdot - 1, dr, dv) is formed directly, so
// the nearly straight flight of a strongly hyperbolic state keeps its digits.
FormedMatrix end_state_stm(const CartesianState& s, const TwoBodyPropagation& p, double mu,
                           const EndStateScalars& e) {
    const double r0 = p.initial_radius, r = e.r;
    const double one_minus_f = e.one_minus_f;
    const double g_dot_minus_one = e.g_dot_minus_one;
    const double c = e.c;
    const double f = e.f, g = e.g;
    const double f_dot = e.f_dot, g_dot = e.g_dot;

    const Vector3 r0v{s[0], s[1], s[2]};
    const Vector3 v0v{s[3], s[4], s[5]};
    const Vector3 rv{e.final_state[0], e.final_state[1], e.final_state[2]};
    const Vector3 vv{e.final_state[3], e.final_state[4], e.final_state[5]};
    Vector3 dr, dv;
    for (int i = 0; i < 3; ++i) {
        dr[i] = g * v0v[i] - one_minus_f * r0v[i];
        dv[i] = f_dot * r0v[i] + g_dot_minus_one * v0v[i];
    }
    const double rr = r * r;
    const double r0_cubed = (r0 * r0) * r0;
    const double r_cubed = rr * r;
    const double radial = (rv[0] * vv[0] + rv[1] * vv[1]) + rv[2] * vv[2];
    Vector3 w;  // (R V^T - V R^T) R
    for (int i = 0; i < 3; ++i) w[i] = rv[i] * radial - vv[i] * rr;
    // The magnitudes of the terms of dr, dv, R.V, w and C.
    Vector3 dr_terms, dv_terms, w_terms;
    const double radial_terms = (std::fabs(rv[0] * vv[0]) + std::fabs(rv[1] * vv[1])) + std::fabs(rv[2] * vv[2]);
    for (int i = 0; i < 3; ++i) {
        dr_terms[i] = std::fabs(g * v0v[i]) + std::fabs(one_minus_f * r0v[i]);
        dv_terms[i] = std::fabs(f_dot * r0v[i]) + std::fabs(g_dot_minus_one * v0v[i]);
        w_terms[i] = std::fabs(rv[i]) * radial_terms + std::fabs(vv[i]) * rr;
    }
    const double c_terms = e.c_terms;

    const double rr_dvdv = r / mu;
    const double rr_rr0 = (r0 * one_minus_f) / r0_cubed;
    const double rr_vr0 = c / r0_cubed;
    const double rv_bracket = (r0 / mu) * one_minus_f;
    const double rv_vv0 = c / mu;
    const double vr_dvr0 = 1.0 / (r0 * r0);
    const double vr_rdv = 1.0 / rr;
    const double vr_rr0 = ((mu * c) / r_cubed) / r0_cubed;
    const double vr_wdv = 1.0 / (mu * r);
    const double vv_dvdv = r0 / mu;
    const double vv_rr0 = (r0 * one_minus_f) / r_cubed;
    const double vv_rv0 = c / r_cubed;

    FormedMatrix out{};
    Matrix6x6& phi = out.phi;
    Matrix6x6& terms = out.terms;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const double identity = i == j ? 1.0 : 0.0;
            phi[6 * i + j] = (rr_dvdv * dv[i] * dv[j] + (rr_rr0 * rv[i] * r0v[j] + rr_vr0 * vv[i] * r0v[j])) +
                             f * identity;
            phi[6 * i + j + 3] = (rv_bracket * (dr[i] * v0v[j] - dv[i] * r0v[j]) + rv_vv0 * vv[i] * v0v[j]) +
                                 g * identity;
            const double bracket = (identity - vr_rdv * rv[i] * rv[j]) + vr_wdv * w[i] * dv[j];
            phi[6 * (i + 3) + j] =
                ((-vr_dvr0 * dv[i] * r0v[j] - vr_rdv * rv[i] * dv[j]) - vr_rr0 * rv[i] * r0v[j]) +
                f_dot * bracket;
            phi[6 * (i + 3) + j + 3] =
                (vv_dvdv * dv[i] * dv[j] + (vv_rr0 * rv[i] * r0v[j] - vv_rv0 * rv[i] * v0v[j])) +
                g_dot * identity;

            const double r_j = std::fabs(r0v[j]), v_j = std::fabs(v0v[j]);
            terms[6 * i + j] = ((rr_dvdv * dv_terms[i]) * dv_terms[j] + std::fabs(rr_rr0 * rv[i]) * r_j) +
                               ((c_terms / r0_cubed) * std::fabs(vv[i])) * r_j + std::fabs(f) * identity;
            terms[6 * i + j + 3] = std::fabs(rv_bracket) * (dr_terms[i] * v_j + dv_terms[i] * r_j) +
                                   ((c_terms / mu) * std::fabs(vv[i])) * v_j + std::fabs(g) * identity;
            terms[6 * (i + 3) + j] =
                ((vr_dvr0 * dv_terms[i]) * r_j + (vr_rdv * std::fabs(rv[i])) * dv_terms[j]) +
                ((((mu * c_terms) / r_cubed) / r0_cubed) * std::fabs(rv[i])) * r_j +
                std::fabs(f_dot) * ((identity + vr_rdv * std::fabs(rv[i] * rv[j])) + vr_wdv * w_terms[i] * dv_terms[j]);
            terms[6 * (i + 3) + j + 3] = ((vv_dvdv * dv_terms[i]) * dv_terms[j] + std::fabs(vv_rr0 * rv[i]) * r_j) +
                                         ((c_terms / r_cubed) * std::fabs(rv[i])) * v_j + std::fabs(g_dot) * identity;
        }
    }
    return out;
}

// A strongly hyperbolic arc flown in and out again through a periapsis far
// inside r0, nearly radially: R0 and V0 are nearly parallel, and the
// Lagrange coefficients' terms F r0 and G v0 exceed the final radius by
// more than CLOSE_PERIAPSIS_REFUSAL (the propagation takes its final
// state from the orbit's half-anomalies there). The end-state form of the
// matrix is then a difference of terms that large, and its C of the
// universal functions cancels further: the matrix would be off by more than
// its own size, and is refused.
constexpr double CLOSE_PERIAPSIS_REFUSAL = 1048576.0;  // 2^20

bool through_close_periapsis(const CartesianState& s, const TwoBodyPropagation& p, double dt) {
    if (!(p.sigma0 * dt < 0.0)) return false;
    const double v0 = std::sqrt((s[3] * s[3] + s[4] * s[4]) + s[5] * s[5]);
    const double terms = std::fabs(p.lagrange_f) * p.initial_radius + std::fabs(p.lagrange_g) * v0;
    return terms > CLOSE_PERIAPSIS_REFUSAL * p.final_radius;
}

// How far the terms of a block of the end-state form may exceed the block's
// largest entry before its digits count as lost. Where the terms reach a few
// hundred times the block, the block misses the reference by more than a
// hundred times the round-off its inputs carry (measured against a 70-digit
// reference on fast hyperbolas, close passages and short arcs; short arcs
// stay below 30).
constexpr double END_STATE_CANCELLATION = 256.0;  // 2^8

// On a hyperbola the gradients above lose about log2(q) bits, and more
// where the arc swings round a close periapsis. Past this q they miss the
// reference by more than a hundred times the round-off their inputs carry
// (measured against a 70-digit reference; below it the misses stay within a
// few hundred times), and the matrix is formed from the end states instead,
// where their terms stay within FORMED_FROM_END_STATES of each block; else
// it is refused.
constexpr double GRADIENT_HYPERBOLIC_LIMIT = 512.0;  // 2^9
// The end-state form of these arcs reaches 150 times the round-off of its
// inputs where its terms reach 100 times a block; within 64 it stays within
// 100 times.
constexpr double FORMED_FROM_END_STATES = 64.0;  // 2^6

// Past this q the gradients of a hyperbola are formed in double-doubles
// wherever they are used (up to GRADIENT_HYPERBOLIC_LIMIT): in doubles they
// lose about log2(q) bits, 6 here. (Below it, from near the periapsis, the
// matrices they give are within 12 times their conditioning on 1,800 arcs.)
constexpr double EXTENDED_GRADIENTS = 64.0;

// The regularized form of the matrix (detail::regularized_matrix) cancels
// too, by about 4 e on a close passage (e the eccentricity) and more on a
// flyby far from radial. It is formed in double-doubles, which carry about
// 100 bits: where its terms stay within this many times each block, the
// rounded matrix is within an ulp of its true value. (On 160 close passages
// of 30 to 1e6 times the circular speed and 84 flybys of 3 to 3,000 times,
// the terms stay below 2^30 of a block, and the matrices are within their
// conditioning, measured against a 70-digit reference.)
constexpr double EXTENDED_CANCELLATION = 0x1p40;

// Where the double-double anomaly does not settle, the form in doubles
// serves where its terms stay within this many times each block: there it is
// within 81 times the round-off its inputs carry, and within 18 below 256
// (measured as above; the error stays below a fifth of the terms' ratio).
constexpr double REGULARIZED_CANCELLATION = 512.0;  // 2^9

// A hyperbolic arc through its periapsis whose other forms lose the matrix's
// digits takes the regularized form where that keeps them, else is refused.
Result<LagrangianStm> through_periapsis_or_refused(const CartesianState& state, double dt, double mu,
                                                   const TwoBodyPropagation& p) {
    if (p.semi_major_axis < 0.0) {
        const std::optional<detail::RegularizedMatrix> m =
            detail::regularized_matrix(state, dt, mu, EXTENDED_CANCELLATION);
        if (m && m->extended) return LagrangianStm{p.final_state, *m->extended};
        if (m && !digits_lost(m->doubles, REGULARIZED_CANCELLATION)) {
            return LagrangianStm{p.final_state, m->doubles.phi};
        }
    }
    return CoreError::overflow("state_transition_matrix_lagrangian");
}

// The matrix of the arc in the units given.
Result<LagrangianStm> lagrangian_stm(const CartesianState& state, double dt, double mu) {
    ORVEX_TRY(const TwoBodyPropagation p, detail::two_body_propagation_as_given(state, dt, mu));
    if (dt == 0.0) return LagrangianStm{p.final_state, identity_6x6()};
    if (!std::isfinite(p.semi_major_axis)) {
        return CoreError::invalid("state", "the Lagrangian STM is undefined at the exact parabolic limit");
    }

    const double sqrt_mu = std::sqrt(mu);
    const double x = anomaly_of_duration(p, dt, mu);
    const bool short_arc = std::fabs(x) < SHORT_ARC;
    const bool nearly_parabolic = detail::nearly_parabolic(p.initial_radius, p.semi_major_axis);
    const bool strongly_hyperbolic = p.semi_major_axis < 0.0 && p.radius_complement > STRONGLY_HYPERBOLIC;
    if (strongly_hyperbolic && through_close_periapsis(state, p, dt)) {
        return through_periapsis_or_refused(state, dt, mu, p);
    }
    if (short_arc || strongly_hyperbolic || nearly_parabolic) {
        const EndStateScalars e = short_arc             ? short_arc_scalars(state, p, dt, x, sqrt_mu)
                                  : strongly_hyperbolic ? strongly_hyperbolic_scalars(p, dt, sqrt_mu)
                                                        : nearly_parabolic_scalars(p, dt, mu, sqrt_mu);
        const FormedMatrix m = end_state_stm(state, p, mu, e);
        if (!all_finite(m.phi) || digits_lost(m, END_STATE_CANCELLATION)) {
            return through_periapsis_or_refused(state, dt, mu, p);
        }
        return LagrangianStm{p.final_state, m.phi};
    }
    if (p.semi_major_axis < 0.0 && p.radius_complement > GRADIENT_HYPERBOLIC_LIMIT) {
        const FormedMatrix m = end_state_stm(state, p, mu, strongly_hyperbolic_scalars(p, dt, sqrt_mu));
        if (!all_finite(m.phi) || digits_lost(m, FORMED_FROM_END_STATES)) {
            return through_periapsis_or_refused(state, dt, mu, p);
        }
        return LagrangianStm{p.final_state, m.phi};
    }
    // From well out on a hyperbola (cosh H0 > 2, with q = e cosh H0 and
    // k = e sinh H0: where 4 k^2 > 3 q^2), the gradients in doubles lose some
    // dozens of ulps, and more the closer the passage through the periapsis:
    // their terms exceed the matrix, and so does each rounding of the record
    // they are formed from; and they lose about log2(q) bits wherever q is
    // large. There the record and the gradients are formed again in
    // double-doubles, and the matrix is rounded once at the end.
    const double k = p.scaled_sigma0, q = p.radius_complement;
    if (p.semi_major_axis < 0.0 && (4.0 * (k * k) > 3.0 * (q * q) || q > EXTENDED_GRADIENTS)) {
        const std::optional<ArcRecord<DoubleDouble>> record =
            extended_hyperbolic_record(state, dt, mu, p.delta_anomaly);
        if (record) {
            const Matrix6x6 phi = gradient_matrix(state, *record, mu, dt);
            if (all_finite(phi)) return LagrangianStm{p.final_state, phi};
        }
    }
    const Matrix6x6 phi = gradient_matrix(state, propagation_record(p, sqrt_mu), mu, dt);
    if (!all_finite(phi)) return CoreError::overflow("state_transition_matrix_lagrangian");
    return LagrangianStm{p.final_state, phi};
}

// The matrix of the arc in the caller's units.
Result<LagrangianStm> matrix_of_arc(const CartesianState& state, double dt, double mu) {
    ORVEX_CHECK(detail::validate_propagation_inputs(state, dt, mu));
    // Where the propagation takes the arc's frame, so does the matrix: its
    // gradients hold products of three lengths and of mu. The blocks that
    // mix positions and velocities carry a unit of time.
    detail::ArcFrame frame;
    if (dt == 0.0 || !detail::arc_frame(state, dt, mu, frame)) return lagrangian_stm(state, dt, mu);
    ORVEX_TRY(const LagrangianStm scaled, lagrangian_stm(frame.state, frame.dt, frame.mu));
    const detail::OwnUnits& units = frame.units;
    const CartesianState final_state = units.state_out(scaled.final_state);
    if (!all_finite(final_state)) return CoreError::overflow("propagate_lagrangian");
    const Matrix6x6 phi = detail::transition_matrix_out(units, scaled.stm);
    if (!all_finite(phi)) return CoreError::overflow("state_transition_matrix_lagrangian");
    return LagrangianStm{final_state, phi};
}

}  // namespace

// On a straight flight whose solve leaves the doubles (detail::straight_flight)
// the propagations give the flight's state, but the matrix, whose
// velocity-by-position block is of the order of the vanishing pull, is not
// formed: it is refused.
Result<LagrangianStm> state_transition_matrix_lagrangian(const CartesianState& state, double dt,
                                                         double mu) {
    Result<LagrangianStm> out = matrix_of_arc(state, dt, mu);
    if (!out.ok() && detail::straight_flight(state, dt, mu)) {
        return CoreError::overflow("state_transition_matrix_lagrangian");
    }
    return out;
}

}  // namespace orvex
