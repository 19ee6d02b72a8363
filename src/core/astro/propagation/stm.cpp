// The Lagrangian transition matrix: a fast closed form and one uniform form,
// picked arc by arc.
//
//   regime                          form                         the test that picks it      why
//   ------------------------------  ---------------------------  --------------------------  --------------------------------
//   dt = 0                          the identity                 dt == 0                     exact
//   a long arc (|x| >= 1, x the     gradients of the Lagrange    the propagation solved the  their terms stay within a few
//   anomaly swept) on an ellipse    coefficients, in doubles     anomaly difference itself;  times each entry: the record's
//   of e < 7/8, or on a hyperbola   (gradient_matrix)            e < 7/8; on a hyperbola     roundings move the matrix by no
//   near its periapsis, flown                                    q <= 8, 4 k^2 <= 3 q^2 and  more than its conditioning
//   outwards                                                     not flown inwards (k x < 0)
//   a short arc (|x| < 1)           the end-state form with      as above (q <= 64), and the each entry is good to a few
//                                   coefficients of its own      each block within 16 times  roundings of its terms
//                                   (end_state_stm)              the block (digits_lost)
//   everything else: near the       the uniform form: Goodyear's every arc the tests above   one formula for every conic and
//   parabola, close and inbound     universal solution in        do not take                 strength of gravity, free of
//   passages, fast flybys, weak     double-double dual numbers,                              1/mu and 1/alpha; 106 bits
//   gravity, free flight, from far  rounded once                                             carry its cancellations
//   out, the universal variable's   (uniform_transition_matrix)
//   arcs, straight flights, radial
//   flights short of the centre,
//   the exact parabola
//   within the uniform form: an     the same solution in Levi-     an inbound arc through its  Goodyear's form loses about
//   inbound arc through a deep      Civita's regularized           periapsis with cosh H0 >    cosh^2 H0 of an entry there,
//   periapsis                       coordinates, in the same dual  1024 and e < cosh^2 H0      this one about e: each is
//                                   numbers (passage_matrix)       (inbound_passage)           taken where it loses less
//   within the uniform form: an     the straight line with         an inbound arc with e >=    both forms above lose e or
//   inbound arc that gravity        gravity's first-order pull on  2^56, or gravity below the  cosh^2 H0 of the velocity-by-
//   barely turns                    it, in the same dual numbers   doubles of the arc's units, position block, gravity's
//                                   (nearly_straight_matrix)       or a deep passage (cosh^2   alone; this one leaves out
//                                                                  H0 > 2^104) ending short    about 1 / e of each share
//                                                                  of it, turned there by      (the turn, short of the
//                                                                  less than 2^-51             closest approach)
//
// The uniform form is refused (Overflow naming the matrix) where an entry,
// or a quantity every entry is made of, leaves the doubles, and on an arc
// through a deep periapsis whose passage form fails where Goodyear's
// functions cancel beyond the double-doubles (cosh^2 H0 > 2^104; see
// stm_uniform.cpp). It costs
// some tens of times the closed forms; those serve the usual arcs (orbits
// of moderate eccentricity, the short coasts of a low-thrust leg).
#include "core/astro/propagation/stm.hpp"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "core/astro/propagation/lagrangian.hpp"
#include "core/astro/propagation/stm_uniform.hpp"
#include "core/astro/propagation/two_body.hpp"
#include "core/astro/stumpff.hpp"
#include "core/constants.hpp"

namespace orvex {

namespace {

using constants::TWO_PI;

// Row of the six partial derivatives of a scalar with respect to the initial
// state (x, y, z, vx, vy, vz).
using Gradient = std::array<double, 6>;

// Gradients of the Lagrange coefficients F, G, Fdot, Gdot.
struct CoefficientGradients {
    Gradient f;
    Gradient g;
    Gradient f_dot;
    Gradient g_dot;
};

// The gradients that do not depend on the kind of conic.
struct CommonGradients {
    Gradient r0;
    Gradient sigma0;
    Gradient a;
    Gradient q;
};

// What the gradients read of a propagation: its radii, energy and elements,
// the anomaly difference x with its circular (ellipse) or hyperbolic
// functions, the Lagrange coefficients, and sqrt(mu): the propagation's
// own record.
struct ArcRecord {
    double sqrt_mu;
    double r0, r, sigma0, energy, a, k, q;
    double x, sin_x, cos_x;
    double f, g, f_dot, g_dot;
};

ArcRecord propagation_record(const TwoBodyPropagation& p, double sqrt_mu) {
    return {sqrt_mu, p.initial_radius, p.final_radius, p.sigma0, p.energy, p.semi_major_axis, p.scaled_sigma0,
            p.radius_complement, p.delta_anomaly, p.sin_delta, p.cos_delta,
            p.lagrange_f, p.lagrange_g, p.lagrange_f_dot, p.lagrange_g_dot};
}

CommonGradients common_gradients(const CartesianState& s, const ArcRecord& p, double mu) {
    const double& sqrt_mu = p.sqrt_mu;
    const double r0 = p.r0;
    const double energy = p.energy;
    const double a = p.a;
    CommonGradients out;
    const Gradient velocity_part{0.0, 0.0, 0.0, s[3], s[4], s[5]};
    const double c_energy = mu / (r0 * r0);
    const double c_a = mu / (2.0 * (energy * energy));
    const double c_q = r0 / (a * a);
    for (int j = 0; j < 6; ++j) {
        out.r0[j] = j < 3 ? double(s[j]) / r0 : double(0.0);
        const double d_energy = c_energy * out.r0[j] + velocity_part[j];
        out.sigma0[j] = double(s[(j + 3) % 6]) / sqrt_mu;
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
template <int SIGN>
CoefficientGradients conic_gradients(const ArcRecord& p, const CommonGradients& c, double dt) {
    using std::sqrt;
    const double& sqrt_mu = p.sqrt_mu;
    constexpr double sign = SIGN;
    constexpr bool elliptic = SIGN > 0;
    const double r0 = p.r0, r = p.r, sigma0 = p.sigma0;
    const double a = p.a, k = p.k, q = p.q;
    const double f = p.f;
    const double sqrt_abs_a = sqrt(sign * a);
    const double sin_x = p.sin_x;
    const double cos_x = p.cos_x;
    const double one_minus_c = 1.0 - cos_x;

    const double sa3 = (sqrt_abs_a * sqrt_abs_a) * sqrt_abs_a;
    const double c_k = sign * (sigma0 / (2.0 * sa3));
    const double c_dm = (((-sign * 1.5) * double(dt)) * sqrt_mu) / ((sa3 * sqrt_abs_a) * sqrt_abs_a);
    const double denominator = elliptic ? (k * sin_x + 1.0) - q * cos_x : (k * sin_x + q * cos_x) - 1.0;
    const double r_a = one_minus_c + sign * ((sigma0 * sin_x) / (2.0 * sqrt_abs_a));
    const double r_dx = elliptic ? (sigma0 * sqrt_abs_a) * cos_x - (r0 - a) * sin_x
                            : (r0 - a) * sin_x + (sigma0 * sqrt_abs_a) * cos_x;
    const double sa_s = sqrt_abs_a * sin_x;
    const double f_r0 = (a * one_minus_c) / (r0 * r0);
    const double f_a = one_minus_c / r0;
    const double f_dx = (a * sin_x) / r0;
    const double g_a = sign * ((r0 * sin_x) / (2.0 * sqrt_abs_a));
    const double g_dx = (r0 * sqrt_abs_a) * cos_x;
    const double g_f = r0 * sigma0;
    const double fd_r0 = sa_s / (r * (r0 * r0));
    const double fd_dx = (sqrt_abs_a * cos_x) / (r0 * r);
    const double fd_a = sin_x / (((2.0 * sqrt_abs_a) * r0) * r);
    const double fd_r = sa_s / (r0 * (r * r));
    const double gd_a = one_minus_c / r;
    const double gd_r = (a * one_minus_c) / (r * r);
    const double gd_dx = (a * sin_x) / r;

    CoefficientGradients out;
    for (int j = 0; j < 6; ++j) {
        const double dk = c.sigma0[j] / sqrt_abs_a - c_k * c.a[j];
        const double dm = c_dm * c.a[j];
        const double dx = ((dm - (sign * one_minus_c) * dk) + sign * (sin_x * c.q[j])) / denominator;
        const double dr = ((cos_x * c.r0[j] + r_a * c.a[j]) + r_dx * dx) + sa_s * c.sigma0[j];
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
Matrix6x6 gradient_matrix(const CartesianState& state, const ArcRecord& p, double mu, double dt) {
    const CommonGradients common = common_gradients(state, p, mu);
    const CoefficientGradients d = p.a > 0.0 ? conic_gradients<1>(p, common, dt)
                                                           : conic_gradients<-1>(p, common, dt);
    Matrix6x6 phi{};
    for (int i = 0; i < 3; ++i) {
        const double position = state[i];
        const double velocity = state[i + 3];
        for (int j = 0; j < 6; ++j) {
            const double upper = (j == i ? p.f : double(0.0)) + (j == i + 3 ? p.g : double(0.0));
            const double lower = (j == i ? p.f_dot : double(0.0)) + (j == i + 3 ? p.g_dot : double(0.0));
            phi[6 * i + j] = ((upper + position * d.f[j]) + velocity * d.g[j]);
            phi[6 * (i + 3) + j] = ((lower + position * d.f_dot[j]) + velocity * d.g_dot[j]);
        }
    }
    return phi;
}

// Over a short arc the gradients above, and the end-state scalars below
// taken from the propagation's coefficients, lose about log2(1/|x|) bits (x
// the anomaly difference swept): see short_arc_scalars. Below this |x| (so
// |alpha chi^2| < 1, where the series of the universal functions converge in
// a dozen terms) the matrix is formed from the end states with coefficients
// of the arc's own, on every conic; at and above it, as before.
constexpr double SHORT_ARC = 1.0;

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

// The Stumpff functions c2..c5 of psi = alpha chi^2 for |psi| < 1, by the
// kernels' series of c4 and c5 (a dozen terms at most, fewer as psi shrinks,
// falling by a factor of 30 at least, so that no sum cancels).
constexpr int SHORT_ARC_SERIES_TERMS = 13;

kernel::StumpffTail<double> stumpff_series(double psi) {
    return kernel::stumpff_tail(psi, SHORT_ARC_SERIES_TERMS, detail::STUMPFF_SERIES_TOLERANCE);
}

// The universal functions Un = chi^n cn(psi) of a short arc, U1 = chi (1 - psi c3),
// and the radius r = r0 + sigma0 U1 + q U2 they give (q = 1 - alpha r0).
struct ShortArcTerms {
    double u1, u2, u3, u4, u5;
    double r;
};

ShortArcTerms short_arc_terms(double chi, double alpha, double r0, double sigma0, double q) {
    const kernel::StumpffTail<double> c = stumpff_series(chi * (alpha * chi));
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
        const bool settled = kernel::step_settled(next - chi, next, 0x1p-53, 0.0);
        // A step that leaves chi as it was (the usual last one) leaves its
        // terms as they were.
        if (std::bit_cast<std::uint64_t>(next) != std::bit_cast<std::uint64_t>(chi)) {
            chi = next;
            u = short_arc_terms(chi, alpha, r0, sigma0, q);
        }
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


// A transition matrix with, entry by entry, the sum of the magnitudes of
// the terms that formed it: each entry is good to a few roundings of that
// sum.
struct FormedMatrix {
    Matrix6x6 phi;
    Matrix6x6 terms;
};

// The larger of a running maximum (never NaN) and x, passing over a NaN x as
// std::fmax does, without its call.
double running_max(double maximum, double x) { return x > maximum ? x : maximum; }

// Whether a block of the matrix is a difference of terms so much larger than
// its largest entry (more than `limit` times) that its digits are lost.
bool digits_lost(const FormedMatrix& m, double limit) {
    for (int block = 0; block < 4; ++block) {
        const int row = 3 * (block / 2), column = 3 * (block % 2);
        double size = 0.0, terms = 0.0;
        for (int i = row; i < row + 3; ++i) {
            for (int j = column; j < column + 3; ++j) {
                size = running_max(size, std::fabs(m.phi[6 * i + j]));
                terms = running_max(terms, m.terms[6 * i + j]);
            }
        }
        if (!(terms <= limit * size)) return true;
    }
    return false;
}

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

    FormedMatrix out;  // every entry written below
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

// How far the terms of a block of the end-state form may exceed the block's
// largest entry for the block to be taken: each entry is then within a few
// roundings of 16 times the block.
constexpr double END_STATE_CANCELLATION = 16.0;

// On a hyperbola the closed forms lose more the closer the passage through
// the periapsis behind the arc (4 k^2 > 3 q^2: from well out, cosh H0 > 2)
// and the larger q = 1 + r0 / |a|; they serve up to this q, from near the
// periapsis.
constexpr double CLOSED_FORM_HYPERBOLIC_LIMIT = 64.0;

// The gradients of a long arc lose about log2(q) bits of the position block
// on a hyperbola (a few ulps at q = 8, 20 to 70 at q of 24 to 64 on inputs
// of few digits, whose conditioning is small), and on an ellipse up to some
// hundred ulps once e passes 0.97: they serve a hyperbola up to this q and
// an ellipse up to this e (e^2 = q^2 + k^2 there, q = e cos E0 and
// k = e sin E0), where no probe found them beyond a few ulps.
constexpr double GRADIENT_HYPERBOLIC_LIMIT = 8.0;
constexpr double GRADIENT_ECCENTRICITY_LIMIT = 0.875;

// On a hyperbola flown inwards (k x < 0: towards the periapsis in the
// direction of time) and through the periapsis, the gradients are sums of the
// functions of the whole anomaly swept, sinh x and cosh x, which outgrow the
// entries by about e^|H0| (H0 the anomaly at the start) and cancel down to
// them: at cosh H0 just below 2, and near the parabola (e up to 1.3) at any
// start, by 20 to 240 ulps, up to 30 times the arc's conditioning. Such an arc
// takes the uniform form.
bool gradients_hold(const TwoBodyPropagation& p, double x) {
    const double q = p.radius_complement, k = p.scaled_sigma0;
    if (p.semi_major_axis < 0.0) return q <= GRADIENT_HYPERBOLIC_LIMIT && !(k * x < 0.0);
    return q * q + k * k < GRADIENT_ECCENTRICITY_LIMIT * GRADIENT_ECCENTRICITY_LIMIT;
}

// Whether the closed forms hold for the arc of record `p`: solved in its
// anomaly difference (not by the universal variable, which takes the arcs
// near the parabola, from near the periapsis of an ellipse and inbound
// hyperbolas whose equation cancels), and on a hyperbola near periapsis
// and not far from parabolic.
bool closed_forms_hold(const TwoBodyPropagation& p) {
    if (p.by_universal_variable || !std::isfinite(p.semi_major_axis)) return false;
    if (p.semi_major_axis > 0.0) return true;
    const double k = p.scaled_sigma0, q = p.radius_complement;
    return q <= CLOSED_FORM_HYPERBOLIC_LIMIT && 4.0 * (k * k) <= 3.0 * (q * q);
}

// The matrix of the closed forms, where they hold, in the units given.
// x: the anomaly of the duration (anomaly_of_duration).
std::optional<Matrix6x6> closed_form_matrix(const CartesianState& state, double dt, double mu,
                                            const TwoBodyPropagation& p, double x) {
    if (!closed_forms_hold(p)) return std::nullopt;
    const double sqrt_mu = std::sqrt(mu);
    if (std::fabs(x) < SHORT_ARC) {
        const FormedMatrix m = end_state_stm(state, p, mu, short_arc_scalars(state, p, dt, x, sqrt_mu));
        if (!all_finite(m.phi) || digits_lost(m, END_STATE_CANCELLATION)) return std::nullopt;
        return m.phi;
    }
    if (!gradients_hold(p, x)) return std::nullopt;
    const Matrix6x6 phi = gradient_matrix(state, propagation_record(p, sqrt_mu), mu, dt);
    if (!all_finite(phi)) return std::nullopt;
    return phi;
}

// The propagation of the arc and its closed-form matrix, where that holds,
// in the caller's units (computed in the arc's frame where the propagation
// takes one), and the anomaly difference swept over dt.
struct Propagated {
    CartesianState final_state;
    double anomaly;
    double semi_major_axis;
    std::optional<Matrix6x6> closed_form;
};

// Without `closed_form`, the matrix of the closed forms is not formed.
Result<Propagated> propagated(const CartesianState& state, double dt, double mu, bool closed_form = true) {
    detail::ArcFrame frame;
    const bool framed = detail::arc_frame(state, dt, mu, frame);
    const CartesianState& s = framed ? frame.state : state;
    const double t = framed ? frame.dt : dt, m = framed ? frame.mu : mu;
    // The exact parabola (a not finite) has no closed form here: the
    // uniform form takes it, as it takes the arcs beside it.
    ORVEX_TRY(const TwoBodyPropagation p, detail::two_body_propagation_as_given(s, t, m));
    const double x = anomaly_of_duration(p, t, m);
    Propagated out{p.final_state, x, p.semi_major_axis,
                   closed_form ? closed_form_matrix(s, t, m, p, x) : std::nullopt};
    if (!framed) return out;
    const detail::OwnUnits& units = frame.units;
    out.final_state = units.state_out(p.final_state);
    if (!all_finite(out.final_state)) return CoreError::overflow("propagate_lagrangian");
    out.semi_major_axis = units.out(p.semi_major_axis, detail::LENGTH);
    if (out.closed_form) {
        out.closed_form = detail::transition_matrix_out(units, *out.closed_form);
        if (!all_finite(*out.closed_form)) out.closed_form.reset();
    }
    return out;
}

}  // namespace

detail::AnomalyStart detail::propagated_anomaly(const CartesianState& state, double dt, double mu) {
    const Result<Propagated> p = propagated(state, dt, mu, false);
    if (!p.ok()) return {NAN, NAN};
    return {p->anomaly, p->semi_major_axis};
}

Result<LagrangianStm> state_transition_matrix_lagrangian(const CartesianState& state, double dt,
                                                         double mu) {
    // The validation's own tests, inline: the full check, which builds the
    // error, runs only when one of them fails.
    if (!detail::propagation_inputs_pass(state, dt, mu, radius_squared(state))) {
        ORVEX_CHECK(detail::validate_propagation_inputs(state, dt, mu));
    }
    if (dt == 0.0) return LagrangianStm{state, identity_6x6()};
    // A straight flight's state is its line, as the propagation gives it.
    std::optional<Result<CartesianState>> straight = detail::straight_first(state, dt, mu, "propagate_lagrangian");
    if (straight && !straight->ok()) return straight->take_error();
    Result<Propagated> p = propagated(state, dt, mu);
    if (!p.ok()) {
        // A straight flight whose solve leaves the doubles: the uniform
        // form's matrix from a start of its own.
        if (!straight) return p.take_error();
        ORVEX_TRY(const Matrix6x6 phi, detail::uniform_transition_matrix(state, dt, mu, NAN, NAN));
        return LagrangianStm{straight->value(), phi};
    }
    const CartesianState final_state = straight ? straight->value() : p->final_state;
    if (p->closed_form) return LagrangianStm{final_state, *p->closed_form};
    ORVEX_TRY(const Matrix6x6 phi,
              detail::uniform_transition_matrix(state, dt, mu, p->anomaly, p->semi_major_axis));
    return LagrangianStm{final_state, phi};
}

}  // namespace orvex
