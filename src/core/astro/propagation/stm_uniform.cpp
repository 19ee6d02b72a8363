#include "core/astro/propagation/stm_uniform.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>

#include "core/astro/extended_dual.hpp"
#include "core/astro/own_units.hpp"
#include "core/astro/two_body_kernels.hpp"
#include "core/double_double.hpp"
#include "core/target_clones.hpp"

namespace orvex::detail {

namespace {

using DD = DoubleDouble;
using Dual = ExtendedDual<6>;

constexpr DD TWO_PI_DD{0x1.921fb54442d18p+2, 0x1.1a62633145c07p-52};

// Whether a double-double is finite and whole: its parts sum to its high
// part, which is zero only with the low part. For such an x the sums
// x + {+0, +0} and {+0, +0} + x keep both parts but for a zero's sign
// (plus_zero), and 1 x (a dual variable's unit partial times x) gives the
// same; a zero times a finite x gives {+0, +0}. The shortcuts below rest on
// these.
bool whole(const DD& x) {
    return std::isfinite(x.hi) && std::isfinite(x.lo) && x.hi + x.lo == x.hi && (x.hi != 0.0 || x.lo == 0.0);
}

DD plus_zero(const DD& x) { return {x.hi + 0.0, x.lo + 0.0}; }

// The arc is computed in units of its own, exactly scaled by powers of two:
// lengths by 2^length (the largest position component near 1) and speeds by
// 2^speed, the larger of the speed and the circular speed sqrt(mu / r0) near
// 1. Then mu lies at most near 1, and the speed too, whatever the caller's
// units, the speed beside circular or the strength of gravity: mu may be
// vanishingly small beside v^2 r0 (a fast flyby, free flight), never large.
struct UniformUnits {
    int length;
    int speed;
    int time() const { return length - speed; }
    // The exponent of mu in these units: mu' = mu 2^mu_exponent().
    int mu_exponent() const { return -(length + 2 * speed); }
};

UniformUnits uniform_units(const CartesianState& s, double mu) {
    const double position = std::max({std::fabs(s[0]), std::fabs(s[1]), std::fabs(s[2])});
    const double speed = std::max({std::fabs(s[3]), std::fabs(s[4]), std::fabs(s[5])});
    const int length = std::ilogb(position);
    const int circular = (std::ilogb(mu) - length) / 2;
    const int own_speed = speed > 0.0 ? std::ilogb(speed) : circular;
    return {length, std::max(circular, own_speed)};
}

// The Stumpff functions c0..c5 of z, in double-doubles (see
// kernel::stumpff_functions): their series to 2^-110 of the sum.
constexpr double SERIES_REACH = 41.0;
constexpr int SERIES_TERMS = 39;
constexpr double SERIES_TOLERANCE = 0x1p-110;

std::optional<std::array<DD, 6>> stumpff(const DD& z, int count) {
    return kernel::stumpff_functions(z, SERIES_REACH, SERIES_TERMS, SERIES_TOLERANCE, count);
}

// Goodyear's functions G_n(s, beta) = s^n c_n(beta s^2) of the regularized
// time s (ds/dt = 1/r) and beta = 2 mu / r0 - v0^2, n = 0..5, or only the
// first `count` of them (the rest left zero): Kepler's equation and the
// radius take G0..G3.
// From Stumpff's functions c of z = beta s^2.
std::array<DD, 6> goodyear_of(const std::array<DD, 6>& c, const DD& s, int count) {
    std::array<DD, 6> g;
    DD power(1.0);
    for (int n = 0; n < count; ++n) {
        g[n] = power * c[n];
        if (n + 1 < count) power = power * s;
    }
    return g;
}

std::optional<std::array<DD, 6>> goodyear(const DD& s, const DD& beta, int count = 6) {
    const std::optional<std::array<DD, 6>> c = stumpff(beta * (s * s), count);
    if (!c) return std::nullopt;
    return goodyear_of(*c, s, count);
}

// The arc in its own units: the initial state, mu, and the time t flown
// after whole revolutions of an ellipse, all as dual numbers of the initial
// state (t depends on it through the period).
struct Arc {
    std::array<Dual, 6> x;
    Dual r0, sigma, beta, t;
    double mu;
};

// Kepler's equation in s, F(s) = r0 G1 + sigma G2 + mu G3 - t, and its
// derivative, the radius r = r0 G0 + sigma G1 + mu G2 (for any equation
// solved below: its residual and slope).
using KeplerPoint = kernel::NewtonPoint<DD>;

// A point at which Kepler's equation was evaluated: s, z = beta s^2,
// Stumpff's c0..c3 of z (c4 and c5 too within the series' reach) and the
// radius. The iteration below may end on an end of its bracket, a point it
// evaluated, where pull takes Goodyear's functions again.
struct Evaluated {
    bool kept = false;
    DD s, z;
    std::array<DD, 6> c;
    DD radius;
};

// The last points evaluated with a residual below zero and not: the ends of
// the bracket, where they come from evaluations.
struct BracketEnds {
    std::array<Evaluated, 2> side;

    const Evaluated* at(const DD& s) const {
        for (const Evaluated& e : side) {
            if (e.kept && same_bits(e.s, s)) return &e;
        }
        return nullptr;
    }
};

std::optional<KeplerPoint> kepler_point(const Arc& arc, const DD& s, BracketEnds& ends) {
    const DD z = arc.beta.value * (s * s);
    const std::optional<std::array<DD, 6>> c = stumpff(z, 4);
    if (!c) return std::nullopt;
    const std::array<DD, 6> g = goodyear_of(*c, s, 4);
    const DD& r0 = arc.r0.value;
    const DD& sigma = arc.sigma.value;
    const DD residual = kernel::goodyear_kepler(r0, sigma, arc.mu, g, arc.t.value);
    const DD radius = kernel::goodyear_radius(r0, sigma, arc.mu, g);
    if (!std::isfinite(residual.hi) || !std::isfinite(radius.hi)) return std::nullopt;
    ends.side[residual.hi < 0.0 ? 0 : 1] = Evaluated{true, s, z, *c, radius};
    return KeplerPoint{residual, radius};
}

// The root of an increasing function by the kernels' bracketed Newton
// iteration, kept once a step falls below 2^-100 of it; where every
// evaluation allowed has passed without that, the matrix's search did not
// converge. (A check program builds this file again with fewer evaluations,
// to see that refusal.)
#ifndef ORVEX_MATRIX_ROOT_EVALUATIONS
#define ORVEX_MATRIX_ROOT_EVALUATIONS 300
#endif
constexpr int ROOT_EVALUATIONS = ORVEX_MATRIX_ROOT_EVALUATIONS;
constexpr double ROOT_TOLERANCE = 0x1p-100;
constexpr const char* MATRIX = "state_transition_matrix_lagrangian";

template <class Point>
Result<DD> bracketed_root(Point point, double start, double lo, double hi) {
    const kernel::Root<DD> root = kernel::bracketed_newton(point, DD(start), DD(lo), DD(hi), ROOT_TOLERANCE, 0.0,
                                                           ROOT_EVALUATIONS);
    if (!root.found()) return CoreError::not_converged(MATRIX, ROOT_EVALUATIONS);
    return root.value;
}

// Goodyear's functions' slopes at s, by s and by beta:
//   dG_n / ds = G_(n-1) (dG_0 / ds = -beta G_1),
//   dG_n / dbeta = -(s G_(n+1) - n G_(n+2)) / 2, for n = 0..3,
// and the partials each takes through beta (beta's partials times the slope
// by beta), which do not depend on s's partials.
struct GoodyearSlopes {
    std::array<DD, 4> by_s;
    std::array<std::array<Dual::Quad, Dual::QUADS>, 4> through_beta;
};

GoodyearSlopes goodyear_slopes(const std::array<DD, 6>& g, const DD& s, const Dual& beta) {
    GoodyearSlopes out;
    for (int n = 0; n < 4; ++n) {
        out.by_s[n] = n == 0 ? -(beta.value * g[1]) : g[n - 1];
        const DD by_beta = (s * g[n + 1] - static_cast<double>(n) * g[n + 2]) * -0.5;
        const Dual::Quad lanes_by_beta = Dual::Quad::splat(by_beta);
        for (std::size_t q = 0; q < Dual::QUADS; ++q) out.through_beta[n][q] = beta.partials[q] * lanes_by_beta;
    }
    return out;
}

// Goodyear's functions as dual numbers at the dual s, from their values `g`
// and slopes there: Dual::combined's partials, s's share plus beta's.
std::array<Dual, 6> goodyear_duals(const std::array<DD, 6>& g, const Dual& s, const GoodyearSlopes& slopes) {
    std::array<Dual, 6> out;
    for (int n = 0; n < 4; ++n) {
        out[n].value = g[n];
        const Dual::Quad lanes_by_s = Dual::Quad::splat(slopes.by_s[n]);
        for (std::size_t q = 0; q < Dual::QUADS; ++q) {
            out[n].partials[q] = s.partials[q] * lanes_by_s + slopes.through_beta[n][q];
        }
    }
    return out;
}

// Whether every lane is finite and whole: its parts sum to its high part,
// which is zero only with the low part.
bool whole_lanes(const Dual::Quad& x) {
    using dd_lanes::V4;
    const V4 infinity = dd_lanes::splat<V4>(INFINITY);
    const auto whole = (dd_lanes::magnitude(x.hi) < infinity) & (dd_lanes::magnitude(x.lo) < infinity) &
                       (x.hi + x.lo == x.hi) & ((x.hi != V4{}) | (x.lo == V4{}));
    for (std::size_t i = 0; i < dd_lanes::width<V4>; ++i) {
        if (!whole[i]) return false;
    }
    return true;
}

// The same at an s whose partials are zero: there s's share is {+0, +0} (a
// zero times a finite slope), and its sum with a whole, finite double-double
// leaves both parts but for a zero's sign, so beta's share is taken as it
// is. Where a slope or a share is not so, the sums are formed.
std::array<Dual, 6> goodyear_duals_at_fixed_s(const std::array<DD, 6>& g, const DD& s, const GoodyearSlopes& slopes) {
    std::array<Dual, 6> out;
    for (int n = 0; n < 4; ++n) {
        const DD& by_s = slopes.by_s[n];
        bool exact = std::isfinite(by_s.hi) && std::isfinite(by_s.lo);
        for (std::size_t q = 0; q < Dual::QUADS; ++q) exact = exact && whole_lanes(slopes.through_beta[n][q]);
        if (!exact) return goodyear_duals(g, Dual::constant(s), slopes);
        out[n].value = g[n];
        for (std::size_t q = 0; q < Dual::QUADS; ++q) {
            const Dual::Quad& share = slopes.through_beta[n][q];
            out[n].partials[q] = {share.hi + dd_lanes::V4{}, share.lo + dd_lanes::V4{}};
        }
    }
    return out;
}

// The partials of f x for a dual variable x (value a finite double,
// partials the unit vector of `index`), with the bits of the dual product:
// x's partials times a whole, finite f.value are f.value's parts (but for a
// zero's sign) in lane `index` and {+0, +0} in the others, added to f's
// partials times x.
std::array<Dual::Quad, Dual::QUADS> times_variable(const Dual& f, const Dual& x, std::size_t index) {
    const DD& v = f.value;
    if (!whole(v)) return (f * x).partials;
    Dual unit_share = Dual::constant(DD(0.0));
    unit_share.set_partial(index, plus_zero(v));
    std::array<Dual::Quad, Dual::QUADS> out;
    const Dual::Quad lanes_x = Dual::Quad::splat(x.value);
    for (std::size_t q = 0; q < Dual::QUADS; ++q) out[q] = f.partials[q] * lanes_x + unit_share.partials[q];
    return out;
}

// The partials of f x + g y for dual variables x and y (see times_variable)
// as a dual number with those partials: its value is not formed (nothing
// reads it).
Dual variables_combined(const Dual& f, const Dual& x, std::size_t i, const Dual& g, const Dual& y, std::size_t j) {
    const std::array<Dual::Quad, Dual::QUADS> a = times_variable(f, x, i), b = times_variable(g, y, j);
    Dual out = Dual::constant(DD(NAN));
    for (std::size_t q = 0; q < Dual::QUADS; ++q) out.partials[q] = a[q] + b[q];
    return out;
}

// The state moved by gravity, per unit of mu: with
//   R = R0 + t V0 + mu (Fh R0 + Gh V0),  V = V0 + mu (Fdh R0 + Gdh V0),
//   Fh = -G2 / r0, Gh = -G3, Fdh = -G1 / (r0 r), Gdh = -G2 / r,
// the Lagrange coefficients less their values in free flight, over mu.
// Their partials, times mu, are the matrix less [[I, t I], [0, I]]: formed
// apart, they keep their digits however weak gravity is.
struct Pull {
    std::array<Dual, 6> moved;  // Fh R0 + Gh V0, then Fdh R0 + Gdh V0 (partials only)
};

// Goodyear's functions at the root and the radius there, from the
// evaluation at the root where the iteration kept one: the same operations
// on the same values as goodyear's.
struct AtRoot {
    std::array<DD, 6> g;
    DD radius;
};

std::optional<AtRoot> goodyear_at_root(const Arc& arc, const DD& root, const BracketEnds& ends) {
    if (const Evaluated* e = ends.at(root)) {
        std::array<DD, 6> c = e->c;
        kernel::stumpff_complete(c, e->z, SERIES_REACH);
        return AtRoot{goodyear_of(c, root, 6), e->radius};
    }
    const std::optional<std::array<DD, 6>> g = goodyear(root, arc.beta.value);
    if (!g) return std::nullopt;
    return AtRoot{*g, kernel::goodyear_radius(arc.r0.value, arc.sigma.value, arc.mu, *g)};
}

std::optional<Pull> pull(const Arc& arc, const DD& root, const BracketEnds& ends) {
    // The partials of the root: F(s(x), x) = 0 gives ds = -dF / r, dF taken
    // at fixed s.
    // Goodyear's functions at the root, whose values serve both passes.
    const std::optional<AtRoot> found = goodyear_at_root(arc, root, ends);
    if (!found) return std::nullopt;
    const std::array<DD, 6>& at_root = found->g;
    const GoodyearSlopes slopes = goodyear_slopes(at_root, root, arc.beta);
    std::array<Dual, 6> g = goodyear_duals_at_fixed_s(at_root, root, slopes);
    const Dual residual = kernel::goodyear_kepler(arc.r0, arc.sigma, arc.mu, g, arc.t);
    const DD& radius = found->radius;
    const Dual::Quad by_radius = Dual::Quad::splat(radius);
    Dual s = Dual::constant(root);
    for (std::size_t q = 0; q < Dual::QUADS; ++q) s.partials[q] = -(residual.partials[q] / by_radius);
    g = goodyear_duals(at_root, s, slopes);
    const Dual r = kernel::goodyear_radius(arc.r0, arc.sigma, arc.mu, g);
    const Dual f_hat = -(g[2] / arc.r0);
    const Dual g_hat = -g[3];
    const Dual f_dot_hat = -(g[1] / (arc.r0 * r));
    const Dual g_dot_hat = -(g[2] / r);
    Pull out;
    for (int i = 0; i < 3; ++i) {
        out.moved[i] = variables_combined(f_hat, arc.x[i], i, g_hat, arc.x[i + 3], i + 3);
        out.moved[i + 3] = variables_combined(f_dot_hat, arc.x[i], i, g_dot_hat, arc.x[i + 3], i + 3);
    }
    return out;
}


// A hyperbola flown in through its periapsis and out again, nearly
// radially or close to the centre: R0 and V0 are nearly parallel, the
// Lagrange coefficients of R = f R0 + g V0 are far larger than R, and
// Goodyear's functions grow like e^u (u the hyperbolic anomaly swept) and
// cancel by as much, beyond what the double-doubles carry. The final state
// is taken instead in the orbit's regularized (Levi-Civita) coordinates. In
// the plane of the orbit, with R0 along the real axis, the state is z = U^2
// and dz/dt = 2 U' / conj(U), where U' is U's rate in the regularized time,
// and U moves as an oscillator of frequency w / 2 (w = sqrt(mu) sqrt(-alpha),
// the speed at infinity):
//   U = (P e^(u/2) + Q e^(-u/2)) / 2,
//   P = sqrt(r0) (1 + (vr + i vt) / w),   Q = sqrt(r0) (1 - (vr + i vt) / w),
// vr and vt the radial and transverse speeds at r0. The real part
// 1 + vr / w of P, which cancels flying in, is taken as
// (vt^2 - 2 mu / r0) / (w (w - vr)), vt^2 = h^2 / r0^2; the imaginary parts
// carry vt, the transverse direction comes from the cross product h x R0,
// and nothing is formed from e or the anomalies at either end, whose
// partials grow with e and cancel. The anomaly solves Kepler's equation in u,
//   A (e^u - 1) - B (e^-u - 1) - u - N = 0,
// with A taken without its cancellation too:
//   2A = (2 mu / r0) / (v + w)^2 + w h^2 / (mu r0 (v - vr)).
// The partials of u are those of one Newton step from the root. The arc is
// flown forwards (backwards: from the reversed velocity, and the rows and
// columns of velocities change sign). None where it leaves the doubles, or
// does not end flying outwards unless `inwards` allows that (an arc whose
// Goodyear's functions cancel beyond the double-doubles: short of its
// periapsis the half-anomaly sum U cancels by far less).
std::optional<std::array<Dual, 6>> passage_final_state(const std::array<Dual, 6>& s, const DD& t, double mu,
                                                        double anomaly_start, bool inwards) {
    const DD sqrt_mu = sqrt(DD(mu));
    const Dual &x = s[0], &y = s[1], &z = s[2], &vx = s[3], &vy = s[4], &vz = s[5];
    const Dual r0 = sqrt((x * x + y * y) + z * z);
    const Dual vv = (vx * vx + vy * vy) + vz * vz;
    const Dual minus_alpha = vv / mu - 2.0 / r0;
    if (!(minus_alpha.value.hi > 0.0)) return std::nullopt;
    const Dual radial = (x * vx + y * vy) + z * vz;  // r0 vr
    const Dual vr = radial / r0;
    const Dual sigma0 = radial / sqrt_mu;
    const Dual beta = sqrt(minus_alpha);
    const Dual v = sqrt(vv);
    const Dual w = beta * sqrt_mu;
    const Dual hx = y * vz - z * vy, hy = z * vx - x * vz, hz = x * vy - y * vx;
    const Dual hh = (hx * hx + hy * hy) + hz * hz;
    const Dual growing = kernel::uncancelled_growing(mu, r0, v, w, hh, vr);
    const Dual decaying = kernel::passage_decaying(kernel::passage_radial(minus_alpha, r0), sigma0, beta);
    const Dual n = kernel::passage_mean_anomaly(beta, sqrt_mu, t);
    const auto point = [&](const DD& at) -> std::optional<KeplerPoint> {
        const DD residual = kernel::passage_kepler(growing.value, decaying.value, at, n.value);
        const DD slope = kernel::passage_kepler_slope(growing.value, decaying.value, at);
        if (!std::isfinite(residual.hi) || !std::isfinite(slope.hi)) return std::nullopt;
        return KeplerPoint{residual, slope};
    };
    const double start = std::isfinite(anomaly_start) && anomaly_start > 0.0 ? anomaly_start : 1.0;
    const Result<DD> root = bracketed_root(point, start, 0.0, INFINITY);
    if (!root.ok()) return std::nullopt;
    const DD u_value = root.value();
    const Dual residual = kernel::passage_kepler(growing, decaying, u_value, n);
    const DD slope = kernel::passage_kepler_slope(growing.value, decaying.value, u_value);
    const Dual u = Dual::chained(residual, u_value, -(DD(1.0) / slope));

    // P and Q over sqrt(r0): real parts, and imaginary parts over vt.
    const Dual r0_squared = r0 * r0;
    const Dual vt_squared = hh / r0_squared;
    const Dual p_real = (vt_squared - (2.0 * mu) / r0) / (w * (w - vr));
    const Dual q_real = (w - vr) / w;
    const Dual half = u * 0.5;
    const Dual grown = exp(half), decayed = exp(-half);
    const Dual root_r0 = sqrt(r0);
    const Dual u_real = (root_r0 * (p_real * grown + q_real * decayed)) * 0.5;
    const Dual u_imag_per_vt = (root_r0 * sinh(half)) / w;
    const Dual rate_real = (root_r0 * (p_real * grown - q_real * decayed)) * (w * 0.25);
    const Dual rate_imag_per_vt = (root_r0 * cosh(half)) * 0.5;
    const Dual imag_squared = (u_imag_per_vt * u_imag_per_vt) * vt_squared;
    const Dual r = u_real * u_real + imag_squared;
    // z = U^2 and dz/dt = 2 U' U / r, along R0 / r0 and across per unit of
    // V_perp = (h x R0) / r0^2 (whose length is vt).
    const Dual along = (u_real * u_real - imag_squared) / r0;
    const Dual across = (u_real * 2.0) * u_imag_per_vt;
    const Dual speed_along = ((rate_real * u_real - (rate_imag_per_vt * u_imag_per_vt) * vt_squared) * 2.0) / (r * r0);
    const Dual speed_across = ((rate_real * u_imag_per_vt + rate_imag_per_vt * u_real) * 2.0) / r;
    const Dual px = (hy * z - hz * y) / r0_squared;
    const Dual py = (hz * x - hx * z) / r0_squared;
    const Dual pz = (hx * y - hy * x) / r0_squared;
    const std::array<Dual, 6> end{x * along + px * across,        y * along + py * across,
                                  z * along + pz * across,        x * speed_along + px * speed_across,
                                  y * speed_along + py * speed_across, z * speed_along + pz * speed_across};
    const DD outwards = (end[0].value * end[3].value + end[1].value * end[4].value) + end[2].value * end[5].value;
    if (!(outwards.hi > 0.0) && !inwards) return std::nullopt;
    return end;
}

// Goodyear's functions grow like e^u from the start of a hyperbola at
// cosh H0 = (1 + r0 / |a|) / e, and cancel through its periapsis by about
// e^u, cosh^2 H0 for an arc that flies out as far again; the passage form
// cancels by about e. Both lose those factors of the velocity-by-position
// block, gravity's alone, the passage form (which forms the pull of gravity
// whole, not per unit of mu) of every block. On an arc flown inwards
// (sigma t < 0):
// - where gravity barely turns the flight, e at least NEARLY_STRAIGHT, the
//   straight flight with gravity's first-order pull is taken
//   (nearly_straight_matrix): it is good to some 60 / e of gravity's share
//   of each block, as the other two lose their e or cosh^2 H0 times 2^-106
//   (at e = 2^56 each is within a few ulps);
// - else where cosh H0 passes DEEP_PASSAGE and the passage form's loss is
//   the smaller, e < cosh^2 H0, the passage form; where Goodyear's loss
//   passes the double-doubles (cosh^2 H0 > 2^104) it serves whether the arc
//   ends flying out or still in, and where it fails, the matrix is refused;
//   but there, on an arc that ends short of its closest approach, where
//   gravity turns the flight by mu / (r v^2) < 1 / STRAIGHT_SHORT at its end
//   r (its nearest point), the straight flight is taken: the passage form
//   loses e 2^-106 of the whole state beside gravity's share, which falls
//   with that turn (beyond 16 eps of the block below a turn of about 2^-52),
//   while the first order leaves out about the turn times 2 to 25 of it
//   (within 16 eps up to some 2^-48);
// - else Goodyear's form.
constexpr double DEEP_PASSAGE = 1024.0;
constexpr double DOUBLE_DOUBLE_DIGITS = 0x1p104;
constexpr double NEARLY_STRAIGHT = 0x1p56;
constexpr double STRAIGHT_SHORT = 0x1p51;

enum class Passage { ordinary, deep, nearly_straight };
struct InboundPassage {
    Passage kind;
    bool unresolved;  // Goodyear's functions cancel beyond the double-doubles
};

// Whether a radial hyperbolic flight flown inwards reaches the centre within
// t: the time of its fall from r0, with w^2 = -beta its speed at infinity
// squared, 2a = 2 mu / w^2 and x = sqrt(r0 / 2a), is
//   t_c = (2a / w) (x sqrt(1 + x^2) - asinh x),
// the bracket by its series (2/3) x^3 - x^5 / 5 below x = 1/10.
bool reaches_centre(const Arc& arc, const DD& t) {
    const double w2 = -to_double(arc.beta.value), r0 = to_double(arc.r0.value);
    const double two_a = 2.0 * arc.mu / w2;
    const double x = std::sqrt(r0 / two_a);
    const double fall = x < 0.1 ? (x * x * x) * (2.0 / 3.0 - 0.2 * (x * x)) : x * std::sqrt(1.0 + x * x) - std::asinh(x);
    return !(std::fabs(t.hi) < two_a * fall / std::sqrt(w2));
}

// Whether an arc flown inwards ends short of its closest approach, where
// gravity turns it by less than 1 / STRAIGHT_SHORT: on its line, the ends
// tau_a = R0.V0 / v^2 and tau_b = tau_a + t (the times from the closest
// approach) of one sign, and mu / (r_b v^2) at its end r_b, the nearest
// point of the arc, below that.
bool straight_short_of_approach(const Arc& arc, const DD& t, double hh, double own_mu) {
    const auto& x = arc.x;
    const double vv = (to_double(x[3].value * x[3].value) + to_double(x[4].value * x[4].value)) +
                      to_double(x[5].value * x[5].value);
    const double tau_a = to_double(arc.sigma.value) / vv, tau_b = tau_a + t.hi;
    if (!(tau_a * tau_b > 0.0)) return false;
    const double end = std::sqrt(hh / vv + vv * (tau_b * tau_b));
    return end * vv >= STRAIGHT_SHORT * own_mu;
}

InboundPassage inbound_passage(const Arc& arc, const DD& t, double own_mu) {
    const double beta = to_double(arc.beta.value), sigma = to_double(arc.sigma.value);
    if (!(beta < 0.0 && sigma * t.hi < 0.0)) return {Passage::ordinary, false};
    const auto& x = arc.x;
    const double hx = to_double(x[1].value * x[5].value - x[2].value * x[4].value);
    const double hy = to_double(x[2].value * x[3].value - x[0].value * x[5].value);
    const double hz = to_double(x[0].value * x[4].value - x[1].value * x[3].value);
    const double hh = (hx * hx + hy * hy) + hz * hz;
    // Gravity below the doubles of these units: it turns the flight by some
    // 2^-1000 (a radial one has no line of its own but through the centre).
    if (!std::isnormal(own_mu)) return {hh > 0.0 ? Passage::nearly_straight : Passage::ordinary, false};
    // A radial flight has no periapsis but the centre: short of it,
    // Goodyear's form holds; through it (where that solution bounces off
    // the centre) the forms serve as for any other periapsis.
    if (hh == 0.0 && !reaches_centre(arc, t)) return {Passage::ordinary, false};
    const double e = std::sqrt(1.0 + (hh / own_mu) * (-beta / own_mu));
    if (e >= NEARLY_STRAIGHT) return {Passage::nearly_straight, false};
    const double r0 = to_double(arc.r0.value);
    const double cosh_start = (1.0 + r0 * (-beta / own_mu)) / e;
    const double cancellation = cosh_start * cosh_start;
    if (cosh_start > DEEP_PASSAGE && e < cancellation) {
        const bool unresolved = !(cancellation <= DOUBLE_DOUBLE_DIGITS);
        if (unresolved && straight_short_of_approach(arc, t, hh, own_mu)) return {Passage::nearly_straight, false};
        return {Passage::deep, unresolved};
    }
    return {Passage::ordinary, false};
}

// x 2^exponent, as std::ldexp gives it: where 2^exponent is a normal double
// the product is that one rounding (none unless it leaves the normal range),
// without the library call.
inline double times_power_of_two(double x, int exponent) noexcept {
    if (exponent < -1022 || exponent > 1023) return std::ldexp(x, exponent);
    return x * std::bit_cast<double>(static_cast<std::uint64_t>(exponent + 1023) << 52);
}

DD scaled(const DD& x, int exponent) {
    return {times_power_of_two(x.hi, exponent), times_power_of_two(x.lo, exponent)};
}

// A matrix as its entries near their own scale, each `value` 2^exponent in
// the caller's units: an entry is rounded once at its own scale, then
// scaled, so that it takes the same bits in any units scaled by powers of
// two, down to the sign of an entry that underflows to zero.
struct ScaledMatrix {
    std::array<DD, 36> value;
    std::array<int, 36> exponent{};

    // x 2^a + y 2^b, formed at the scale of the larger part.
    void set(std::size_t k, const DD& x, int a, const DD& y, int b) {
        int top = 0;
        if (std::isfinite(x.hi) && std::isfinite(y.hi)) {
            const bool has_x = x.hi != 0.0, has_y = y.hi != 0.0;
            if (has_x) top = binary_exponent(x.hi) + a;
            if (has_y) top = has_x ? std::max(top, binary_exponent(y.hi) + b) : binary_exponent(y.hi) + b;
        }
        value[k] = scaled(x, a - top) + scaled(y, b - top);
        exponent[k] = top;
    }

    UnroundedMatrix unrounded() const {
        UnroundedMatrix out;
        for (std::size_t k = 0; k < out.size(); ++k) out[k] = scaled(value[k], exponent[k]);
        return out;
    }

    Matrix6x6 rounded() const {
        Matrix6x6 out;
        for (std::size_t k = 0; k < out.size(); ++k) out[k] = times_power_of_two(to_double(value[k]), exponent[k]);
        return out;
    }
};

// mu as mantissa 2^exponent in the units of the arc, the exponent taking its
// own and the units' scale: gravity's share of an entry is formed as a pull
// times the mantissa, so that it keeps its digits however small mu, and the
// entry is rounded once at its own scale.
struct PullScale {
    double mantissa;
    int exponent;
};

PullScale pull_scale(double mu, const UniformUnits& units) {
    int exponent = 0;
    const double mantissa = std::frexp(mu, &exponent);
    return {mantissa, exponent + units.mu_exponent()};
}

// Entry (i, j) of the matrix in the caller's units is 2^exponent times its
// value in the arc's own.
int block_exponent(const UniformUnits& units, int i, int j) {
    const bool position_row = i < 3, position_column = j < 3;
    return position_row == position_column ? 0 : position_row ? units.time() : -units.time();
}

// entry + v dt/dx: where the slope is a zero of either sign (no whole
// revolutions dropped) and v a finite double (its low part +0), the product
// is {+0, +0}, and adding it to a double-double whose parts sum to its high
// part leaves both parts as they are but for a zero's sign: that sum without
// the arithmetic.
DD plus_free_flight_slope(const DD& entry, const DD& v, const DD& slope) {
    const bool zero_slope = slope.hi == 0.0 && slope.lo == 0.0;
    if (zero_slope && whole(entry) && std::isfinite(v.hi) && v.lo == 0.0) return plus_zero(entry);
    return entry + v * slope;
}

// The matrix of a flight over `flown` (its value the time flown, its
// partials those of the time itself, which the whole revolutions dropped
// from an ellipse's give), gravity's share aside, plus mu times the partials
// of `moved` (the state moved by gravity, per unit of mu): each entry its
// free-flight value (1, or t in the position-by-velocity block), plus
// V0 dt/dx in the position rows, plus gravity's, brought back to the
// caller's units block by block (rounded once by the caller).
ScaledMatrix free_flight_and_pull(const Arc& arc, const UniformUnits& units, const Dual& flown,
                                  const std::array<Dual, 6>& moved, double mu) {
    const PullScale pull = pull_scale(mu, units);
    ScaledMatrix phi;
    for (int i = 0; i < 6; ++i) {
        // Gravity's shares of the row, each partial times the mantissa, four
        // to a vector (the lanes' product by a double is the scalar one).
        Dual pulled = moved[i];
        for (std::size_t q = 0; q < Dual::QUADS; ++q) pulled.partials[q] = moved[i].partials[q] * pull.mantissa;
        for (int j = 0; j < 6; ++j) {
            const bool position_row = i < 3;
            const int block = block_exponent(units, i, j);
            DD entry(0.0);
            if (i == j) entry = DD(1.0);
            if (position_row && j == i + 3) entry = flown.value;
            if (position_row) entry = plus_free_flight_slope(entry, arc.x[i + 3].value, flown.partial(j));
            phi.set(6 * i + j, entry, block, pulled.partial(j), block + pull.exponent);
        }
    }
    return phi;
}

// The passage form's matrix (passage_final_state), in the caller's units.
// Kept out of line (ORVEX_RARE): flattened into the matrix's body it would
// build the passage's arithmetic twice more for arcs that seldom need it.
ORVEX_RARE std::optional<ScaledMatrix> passage_matrix(const Arc& arc, const UniformUnits& units, const DD& t,
                                                      double anomaly, bool inwards) {
    const bool backwards = t.hi < 0.0;
    std::array<Dual, 6> flown = arc.x;
    if (backwards) {
        for (int i = 3; i < 6; ++i) flown[i] = Dual::variable(-to_double(arc.x[i].value), i);
    }
    const std::optional<std::array<Dual, 6>> end =
        passage_final_state(flown, backwards ? -t : t, arc.mu, std::fabs(anomaly), inwards);
    if (!end) return std::nullopt;
    ScaledMatrix phi;
    for (int i = 0; i < 6; ++i) {
        for (int j = 0; j < 6; ++j) {
            const bool mixed = (i < 3) != (j < 3);
            const DD partial = (*end)[i].partial(j);
            phi.set(6 * i + j, backwards && mixed ? -partial : partial, block_exponent(units, i, j), DD(0.0), 0);
        }
    }
    if (!all_finite(phi.rounded())) return std::nullopt;
    return phi;
}

// asinh D, by Newton's method on sinh from the double's, and as a dual
// number.
DD asinh_value(const DD& x) {
    DD y(std::asinh(x.hi));
    for (int step = 0; step < 2; ++step) {
        const HyperbolicPair p = sinh_cosh(y);
        y = y - (p.sinh - x) / p.cosh;
    }
    return y;
}

// d asinh D / dD = 1 / sqrt(1 + D^2), formed from 1 / D beyond 1 (D^2 may
// leave the doubles).
Dual asinh(const Dual& d) {
    const DD& x = d.value;
    const DD inverse = DD(1.0) / x;
    const DD size = inverse.hi < 0.0 ? -inverse : inverse;
    const DD slope = std::fabs(x.hi) > 1.0 ? size / sqrt(1.0 + inverse * inverse) : DD(1.0) / sqrt(1.0 + x * x);
    return Dual::chained(d, asinh_value(x), slope);
}

// D - asinh D, without its cancellation: by its series where |D| <= 1/2
// (terms falling by D^2 at least), else directly (losing at most 5 bits).
Dual less_asinh(const Dual& d) {
    const DD& x = d.value;
    DD value(0.0);
    if (std::fabs(x.hi) <= 0.5) {
        // D - asinh D = sum over n >= 1 of (-1)^(n+1) c_n D^(2n+1),
        // c_n = (2n)! / (4^n (n!)^2 (2n + 1)).
        const DD square = x * x;
        DD coefficient = DD(1.0) / 6.0;
        DD power = x * square;
        for (int n = 1; n < 80; ++n) {
            const DD term = coefficient * power;
            value = n % 2 == 1 ? value + term : value - term;
            if (std::fabs(term.hi) <= 0x1p-110 * std::fabs(value.hi)) break;
            const double k = n;
            coefficient = coefficient * ((2.0 * k + 1.0) * (2.0 * k + 1.0)) / (2.0 * (k + 1.0) * (2.0 * k + 3.0));
            power = power * square;
        }
    } else {
        value = x - asinh_value(x);
    }
    // d/dD (D - asinh D) = 1 - 1 / q = D^2 / (q (1 + q)), q = sqrt(1 + D^2).
    const DD q = sqrt(1.0 + x * x);
    return Dual::chained(d, value, (x * x) / (q * (1.0 + q)));
}

// Where gravity barely turns a flight (NEARLY_STRAIGHT), the flight is the
// line X = B + tau V0 (tau the time from its closest approach, B = V0 x h /
// v^2 its closest point, b = |B|, r^2 = b^2 + v^2 tau^2), and gravity's pull
// on it, to first order in mu, moves the velocity and the position by
//   dV = -mu (B P0 + V0 P1),   P0 = [tau / (b^2 r)],   P1 = [-1 / (v^2 r)],
//   dR = -mu (B J0 + V0 J1),   J0 = tau_b P0 - P1,
//                              J1 = (v t / ra - L) / v^3,
// between the ends tau_a = R0.V0 / v^2 and tau_b = tau_a + t (radii ra
// and rb), L = asinh(v tau_b / b) - asinh(v tau_a / b) the integral of
// v / r. Each is written without the cancellations of its ends: with
// s = tau_a tau_b, for ends on one side (s >= 0) and on both,
//   P0 = t (tau_a + tau_b) / (ra rb (tau_b ra + tau_a rb)),
//        (tau_b / rb - tau_a / ra) / b^2,
//   P1 = t (tau_a + tau_b) / (ra rb (ra + rb)),
//   J0 = t^2 / (ra (ra rb + s v^2 + b^2)),
//        (ra rb - b^2 - s v^2) / (b^2 v^2 ra),
//   ra rb - b^2 = (b^2 v^2 (tau_a^2 + tau_b^2) + s^2 v^4) / (ra rb + b^2),
// and D = sinh L and v t / ra - D,
//   D = v t (tau_a + tau_b) / (tau_b ra + tau_a rb),
//       v (tau_b ra - tau_a rb) / b^2,
//   v t / ra - D = v^3 t^2 tau_a (tau_a + tau_b) / (ra (ra + rb) (tau_b ra + tau_a rb)),
//                  v (tau_a (ra rb - b^2) - tau_b v^2 tau_a^2) / (ra b^2),
// so that v t / ra - L = (v t / ra - D) + (D - asinh D) where |L| <= 1
// (where it is larger, v t / ra and L do not cancel). The matrix is then
// [[I, t I], [0, I]] plus mu times the partials of dR / mu and dV / mu
// (formed per unit of mu, exact to its double-double digits); what the
// first order leaves out is gravity's turn of the flight, about 1 / e, over
// each share.
constexpr double SINH_ONE = 1.1752011936438014;

ORVEX_RARE std::optional<ScaledMatrix> nearly_straight_matrix(const Arc& arc, const UniformUnits& units, const DD& t,
                                                              double mu) {
    const auto& x = arc.x;
    const Dual time = Dual::constant(t);
    const Dual vv = (x[3] * x[3] + x[4] * x[4]) + x[5] * x[5];
    const Dual v = sqrt(vv);
    const Dual hx = x[1] * x[5] - x[2] * x[4], hy = x[2] * x[3] - x[0] * x[5], hz = x[0] * x[4] - x[1] * x[3];
    const std::array<Dual, 3> b{(x[4] * hz - x[5] * hy) / vv, (x[5] * hx - x[3] * hz) / vv,
                                (x[3] * hy - x[4] * hx) / vv};
    const Dual bb = (b[0] * b[0] + b[1] * b[1]) + b[2] * b[2];
    const Dual tau_a = arc.sigma / vv;
    const Dual tau_b = tau_a + time;
    const Dual ra = arc.r0;
    const Dual rb = sqrt(bb + vv * (tau_b * tau_b));
    const Dual ends = tau_a + tau_b;
    const Dual s = tau_a * tau_b;
    const Dual crossed = tau_b * ra + tau_a * rb;
    const bool one_side = s.value.hi >= 0.0;
    const Dual p1 = (time * ends) / ((ra * rb) * (ra + rb));
    const Dual p0 = one_side ? (time * ends) / ((ra * rb) * crossed) : (tau_b / rb - tau_a / ra) / bb;
    const Dual product_less = (bb * (vv * (tau_a * tau_a + tau_b * tau_b)) + (vv * vv) * (s * s)) / (ra * rb + bb);
    const Dual j0 = one_side ? (time * time) / (ra * ((ra * rb + s * vv) + bb))
                             : (product_less - s * vv) / ((bb * vv) * ra);
    const Dual d = one_side ? ((v * time) * ends) / crossed : (v * (tau_b * ra - tau_a * rb)) / bb;
    const Dual lead = one_side ? (((v * vv) * (time * time)) * (tau_a * ends)) / ((ra * (ra + rb)) * crossed)
                               : (v * (tau_a * product_less - (tau_b * vv) * (tau_a * tau_a))) / (ra * bb);
    const Dual swept = std::fabs(d.value.hi) <= SINH_ONE ? lead + less_asinh(d)
                                                                 : (v * time) / ra - asinh(d);
    const Dual j1 = swept / (v * vv);
    std::array<Dual, 6> moved;
    for (int i = 0; i < 3; ++i) {
        moved[i] = -(b[i] * j0 + x[i + 3] * j1);
        moved[i + 3] = -(b[i] * p0 + x[i + 3] * p1);
    }
    const ScaledMatrix phi = free_flight_and_pull(arc, units, time, moved, mu);
    if (!all_finite(phi.rounded())) return std::nullopt;
    return phi;
}

// (x[a] x[b] + x[a+1] x[b+1]) + x[a+2] x[b+2] for dual variables x (finite
// values, each a double, partials the unit vectors), with the bits of those
// dual products and sums: the value by the same double-double operations,
// and the partials without the arithmetic, which gives them exactly. In
// lane j, a variable's unit partial times a double-double {y, +0} is
// {y + 0, +0}, a zero partial times it {+0, +0}; sums with {+0, +0} keep
// the other term, and {y, +0} + {y, +0} is {2 y, +0}: lane a+k holds
// x[b+k] (twice x[a+k] where a = b), lane b+k x[a+k], the others {+0, +0}.
Dual variables_dot(const std::array<Dual, 6>& x, int a, int b) {
    Dual out = Dual::constant((x[a].value * x[b].value + x[a + 1].value * x[b + 1].value) +
                              x[a + 2].value * x[b + 2].value);
    for (int k = 0; k < 3; ++k) {
        const double along_a = x[b + k].value.hi + 0.0, along_b = x[a + k].value.hi + 0.0;
        if (a == b) {
            out.set_partial(a + k, DD(along_a * 2.0, 0.0));
        } else {
            out.set_partial(a + k, DD(along_a, 0.0));
            out.set_partial(b + k, DD(along_b, 0.0));
        }
    }
    return out;
}

// The arc's initial state, mu and the quantities of its start in the units
// given.
Arc arc_in(const CartesianState& state, double mu, const UniformUnits& units) {
    Arc arc;
    for (int i = 0; i < 3; ++i) {
        arc.x[i] = Dual::variable(std::ldexp(state[i], -units.length), i);
        arc.x[i + 3] = Dual::variable(std::ldexp(state[i + 3], -units.speed), i + 3);
    }
    // mu in these units, where it is a normal double; where it is not (a
    // flight some 2^1000 times faster than circular), gravity's share of
    // every value lies far below their last bits, and only its partials,
    // formed per unit of mu, carry it.
    const double own_mu = std::ldexp(mu, units.mu_exponent());
    arc.mu = std::isnormal(own_mu) ? own_mu : 0.0;
    arc.r0 = sqrt(variables_dot(arc.x, 0, 0));
    arc.sigma = variables_dot(arc.x, 0, 3);
    arc.beta = (2.0 * arc.mu) / arc.r0 - variables_dot(arc.x, 3, 3);
    return arc;
}

// A nearly straight flight that ends some 2^500 times farther out than its
// closest approach b (in the arc's units, where r0 and the speed are near
// 1) squares its far distance R = r0 + v |t| beyond the doubles, though its
// entries are doubles. It is formed again in units of length L (the speed's
// unit kept) where the extremes of nearly_straight_matrix lie in the
// doubles: the square of R, which falls as 1 / L^2, and the slope of J0 by
// its denominator, about R / b^4, which grows as L^4; L = (R b^4)^(1/6)
// brings both to (R^5 / b^4)^(1/3), a double while R / b is below about
// 2^600. None where there is no such unit.
std::optional<UniformUnits> far_flight_units(const Arc& arc, const UniformUnits& units, const DD& t) {
    const auto& x = arc.x;
    const double hx = to_double(x[1].value * x[5].value - x[2].value * x[4].value);
    const double hy = to_double(x[2].value * x[3].value - x[0].value * x[5].value);
    const double hz = to_double(x[0].value * x[4].value - x[1].value * x[3].value);
    const double v = std::sqrt((to_double(x[3].value * x[3].value) + to_double(x[4].value * x[4].value)) +
                               to_double(x[5].value * x[5].value));
    const double b = std::sqrt((hx * hx + hy * hy) + hz * hz) / v;
    const double far = to_double(arc.r0.value) + v * std::fabs(t.hi);
    if (!(std::isnormal(b) && std::isfinite(far))) return std::nullopt;
    const int shift = (std::ilogb(far) + 4 * std::ilogb(b)) / 6;
    return UniformUnits{units.length + shift, units.speed};
}

// Built for the baseline and, where the processor has it, for FMA (with
// AVX), with every call inlined: the double-doubles' products take their
// fused multiply-adds as one instruction each, not as library calls, which
// give the same correctly rounded results, and the dual numbers' partials
// (extended_dual.hpp) run four to a vector instruction.
ORVEX_FMA_CLONES ORVEX_FLATTEN Result<ScaledMatrix> scaled_transition_matrix(const CartesianState& state,
                                                                                const DoubleDouble& dt, double mu,
                                                                                double anomaly, double a) {
    const CoreError refused = CoreError::overflow(MATRIX);
    const UniformUnits units = uniform_units(state, mu);
    const int time = units.time();
    Arc arc = arc_in(state, mu, units);
    const double own_mu = std::ldexp(mu, units.mu_exponent());
    const DD t = scaled(dt, -time);
    if (!std::isfinite(t.hi)) return refused;

    // Flown inwards: nearly straight, or through a deep periapsis.
    const InboundPassage passage = inbound_passage(arc, t, own_mu);
    if (passage.kind == Passage::nearly_straight) {
        std::optional<ScaledMatrix> phi = nearly_straight_matrix(arc, units, t, mu);
        if (phi) return *phi;
        const std::optional<UniformUnits> far = far_flight_units(arc, units, t);
        if (!far) return refused;
        phi = nearly_straight_matrix(arc_in(state, mu, *far), *far, scaled(dt, -far->time()), mu);
        if (!phi) return refused;
        return *phi;
    }
    if (passage.kind == Passage::deep) {
        const std::optional<ScaledMatrix> phi = passage_matrix(arc, units, t, anomaly, passage.unresolved);
        if (phi) return *phi;
    }
    if (passage.unresolved) return refused;

    // On an ellipse whole revolutions are dropped, t' = t - n P, with
    // P = 2 pi mu / beta^(3/2) a dual number, and the root lies within one
    // turn of anomaly either way: s = E / sqrt(beta), |E| < 2 pi (the bracket
    // is widened a little against the rounding of the turns counted).
    double start = 0.0, lo = -INFINITY, hi = INFINITY;
    const double beta = to_double(arc.beta.value);
    arc.t = Dual::constant(t);
    if (beta > 0.0) {
        const Dual period = (TWO_PI_DD * arc.mu) / (arc.beta * sqrt(arc.beta));
        const double turns = std::trunc(t.hi / to_double(period.value));
        arc.t = (-turns) * period + t;
        // Over the bracket below, a turn and a hundredth either way, the
        // time runs within 1.02 periods of 0. Where what remains of the time
        // lies beyond that (the turns counted from the doubles' quotient off
        // by more than one, some 2^52 periods out; no digits left of the
        // remainder, some 2^100 out) there is no root to seek, and the
        // refusal comes at once, not after every evaluation allowed.
        if (!(std::fabs(to_double(arc.t.value)) < 1.5 * to_double(period.value))) return refused;
        const double turn = 1.01 * (TWO_PI_DD.hi / std::sqrt(beta));
        lo = -turn;
        hi = turn;
        const double reduced = anomaly - turns * TWO_PI_DD.hi;
        start = reduced / std::sqrt(beta);
    } else {
        // F(0) = -t: the root has the sign of t.
        if (t.hi > 0.0) lo = 0.0; else hi = 0.0;
        start = beta < 0.0 ? anomaly / std::sqrt(-beta) : 0.0;
    }
    // The start from the propagation's anomaly, in these units (a only
    // checks that it belongs to this conic).
    if (!(std::isfinite(start) && start > lo && start < hi) || !std::isfinite(a)) {
        start = std::isfinite(lo) && std::isfinite(hi) ? 0.5 * (lo + hi) : to_double(arc.t.value) / to_double(arc.r0.value);
    }
    BracketEnds ends;
    Result<DD> root =
        bracketed_root([&arc, &ends](const DD& at) { return kepler_point(arc, at, ends); }, start, lo, hi);
    if (!root.ok()) return root.take_error();
    const std::optional<Pull> moved = pull(arc, root.value(), ends);
    if (!moved) return refused;

    const ScaledMatrix phi = free_flight_and_pull(arc, units, arc.t, moved->moved, mu);
    if (!all_finite(phi.rounded())) return refused;
    return phi;
}

}  // namespace

Result<UnroundedMatrix> unrounded_transition_matrix(const CartesianState& state, const DoubleDouble& dt,
                                                    double mu, double anomaly, double a) {
    ORVEX_TRY(const ScaledMatrix phi, scaled_transition_matrix(state, dt, mu, anomaly, a));
    return phi.unrounded();
}

Result<Matrix6x6> uniform_transition_matrix(const CartesianState& state, double dt, double mu, double anomaly,
                                            double a) {
    ORVEX_TRY(const ScaledMatrix phi, scaled_transition_matrix(state, DD(dt), mu, anomaly, a));
    return phi.rounded();
}

}  // namespace orvex::detail
