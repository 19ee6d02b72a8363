// The six conversions among Cartesian states, classical elements and modified
// equinoctial elements. Sums are formed in the order written: results are
// reproducible to the last bit, and batch results equal scalar ones.
#include "core/astro/element_conversions.hpp"

#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>

#include "core/astro/scalar_checks.hpp"
#include "core/constants.hpp"
#include "core/double_double.hpp"

namespace orvex {

namespace {

using constants::PI;
using constants::TWO_PI;

// 2^-26, the square root of the machine epsilon. An eccentricity below it, or a
// 1 - e^2 of smaller magnitude, has more than half of its digits from round-off.
constexpr double HALF_DIGITS = 1.4901161193847656e-08;
// Four machine epsilons: a bound on the round-off of the specific energy
// relative to the sum of its two terms.
constexpr double ENERGY_ROUNDOFF = 8.881784197001252e-16;
// The doubles next to 1 on either side: the eccentricities closest to a
// parabola that a classical element set can still hold.
constexpr double ECCENTRICITY_BELOW_ONE = 0.9999999999999999;  // 1 - 2^-53
constexpr double ECCENTRICITY_ABOVE_ONE = 1.0000000000000002;  // 1 + 2^-52

// Below this eccentricity omega and nu are both measured to the eccentricity
// vector's in-plane part; see classical_from_state.
constexpr double CONSISTENT_ANOMALY = 0.25;
// The smallest sum of squares whose square root keeps every digit: its
// larger square is normal, a smaller one below 2^-1022 is lost in it.
constexpr double SMALLEST_PLAIN_SQUARES = 0x1p-960;

double square(double value) noexcept { return value * value; }

// The norm of (a, b, c), given the sum of their squares as the conversion
// formed it: its root where that sum neither underflowed nor overflowed (the
// same bits as before), else from the components scaled by the largest, so
// that inclinations and eccentricities below 1e-154 keep their digits.
double norm_from(double squares, double a, double b, double c = 0.0) noexcept {
    if (squares >= SMALLEST_PLAIN_SQUARES && squares <= std::numeric_limits<double>::max()) return std::sqrt(squares);
    const double m = detail::largest_magnitude(a, b, c);
    if (m == 0.0 || !std::isfinite(m)) return std::sqrt(squares);
    const double sa = a / m, sb = b / m, sc = c / m;
    return m * std::sqrt(square(sc) + (square(sa) + square(sb)));
}

// The checks every conversion from a Cartesian state starts with.
Status check_state_and_mu(const CartesianState& state, double mu) {
    if (!all_finite(state)) return CoreError::non_finite("state");
    return detail::require_positive(mu, "mu");
}

// The checks every conversion from equinoctial elements starts with.
Status check_equinoctial(const ModifiedEquinoctialElements& elements) {
    if (!all_finite(elements)) return CoreError::non_finite("elements");
    if (elements[0] <= 0.0) return CoreError::invalid("semilatus_rectum", "must be greater than zero");
    return ok_status();
}

// (v x h) / mu - r / |r|.
Vector3 eccentricity_vector(const CartesianState& s, const Vector3& h, double mu, double r) noexcept {
    const double x = s[0], y = s[1], z = s[2], vx = s[3], vy = s[4], vz = s[5];
    return {(vy * h[2] - vz * h[1]) / mu - x / r, (vz * h[0] - vx * h[2]) / mu - y / r,
            (vx * h[1] - vy * h[0]) / mu - z / r};
}

// The eccentricity vector in double-double arithmetic, for nearly circular
// states: there (v x h) / mu and r / |r| agree in most of their digits, and
// the doubles' difference is mostly round-off, or exactly zero for states
// whose eccentricity is some 1e-16.
Vector3 precise_eccentricity_vector(const CartesianState& s, double mu) noexcept {
    using double_double::two_product;
    const double x = s[0], y = s[1], z = s[2], vx = s[3], vy = s[4], vz = s[5];
    const DoubleDouble hx = two_product(y, vz) - two_product(z, vy);
    const DoubleDouble hy = two_product(z, vx) - two_product(x, vz);
    const DoubleDouble hz = two_product(x, vy) - two_product(y, vx);
    const DoubleDouble r = sqrt((two_product(x, x) + two_product(y, y)) + two_product(z, z));
    const DoubleDouble ex = (vy * hz - vz * hy) / mu - x / r;
    const DoubleDouble ey = (vz * hx - vx * hz) / mu - y / r;
    const DoubleDouble ez = (vx * hy - vy * hx) / mu - z / r;
    return {ex.to_double(), ey.to_double(), ez.to_double()};
}

// -mu / 2E when the energy E = v^2/2 - mu/r determines the semi-major axis
// better than (h^2/mu) / (1 - e^2) does, and its sign is beyond round-off.
// Relative errors, up to small factors: eps (v^2/2 + mu/r) / |E| for the
// energy, eps / |1 - e^2| for the angular-momentum form.
std::optional<double> semi_major_axis_from_energy(const CartesianState& s, double mu, double r,
                                                  double one_minus_e2) noexcept {
    const double kinetic = ((square(s[3]) + square(s[4])) + square(s[5])) * 0.5;
    const double potential = mu / r;
    const double energy = kinetic - potential;
    const double terms = kinetic + potential;
    if (!(std::fabs(energy) > terms * ENERGY_ROUNDOFF)) return std::nullopt;
    if (!(std::fabs(one_minus_e2) * terms < std::fabs(energy))) return std::nullopt;
    return -mu / (energy + energy);
}

}  // namespace

std::size_t index_of_largest_magnitude(const double* values, std::size_t count) noexcept {
    std::size_t best = 0;
    for (std::size_t i = 1; i < count; ++i) {
        if (!(std::fabs(values[best]) > std::fabs(values[i]))) best = i;
    }
    return best;
}

namespace {

// cartesian_to_classical in the units the problem is given in.
Result<ClassicalElements> classical_from_state(const CartesianState& state, double mu) {
    constexpr const char* context = "cartesian_to_classical";
    ORVEX_CHECK(check_state_and_mu(state, mu));
    const double x = state[0], y = state[1], z = state[2], vx = state[3], vy = state[4], vz = state[5];

    const double r2 = radius_squared(state);
    if (r2 == 0.0) return CoreError::singular_geometry(context);

    const Vector3 hv = angular_momentum(state);
    const double node2 = square(hv[0]) + square(hv[1]);
    const double h2 = square(hv[2]) + node2;
    // Only an exactly equatorial state has no node: a node measure that
    // underflows (an inclination below about 1e-162) still has one.
    if (hv[0] == 0.0 && hv[1] == 0.0) return CoreError::singular_geometry(context);

    const double r = std::sqrt(r2);
    Vector3 ev = eccentricity_vector(state, hv, mu, r);
    double e = norm_from(square(ev[2]) + (square(ev[0]) + square(ev[1])), ev[0], ev[1], ev[2]);
    if (e < HALF_DIGITS) {
        ev = precise_eccentricity_vector(state, mu);
        e = norm_from(square(ev[2]) + (square(ev[0]) + square(ev[1])), ev[0], ev[1], ev[2]);
    }
    if (e == 0.0) return CoreError::singular_geometry(context);

    const double one_minus_e2 = 1.0 - e * e;
    // Nearly radial and nearly parabolic orbits: 1 - e^2 may be mostly
    // round-off while the energy still fixes the semi-major axis well.
    const std::optional<double> a_energy =
        std::fabs(one_minus_e2) < HALF_DIGITS ? semi_major_axis_from_energy(state, mu, r, one_minus_e2)
                                              : std::nullopt;
    if (one_minus_e2 == 0.0 && !a_energy) {
        return CoreError::invalid("state", "exactly parabolic states have no finite semi-major axis");
    }

    const double h = norm_from(h2, hv[0], hv[1], hv[2]);
    const double n = norm_from(node2, hv[0], hv[1]);
    const double nx = -hv[1] / n;
    const double ny = hv[0] / n;
    // The node vector's zero z component stays in the dot products below: its
    // signed-zero product decides the sign of a zero sum, as in the full form.
    const double nz = 0.0;

    // Where e * e overflows (e above 1e154, its norm formed by scaling), 1 - e^2
    // is -e^2 to well within rounding: a = -p / e^2, from h / e.
    const double a = a_energy                           ? *a_energy
                     : std::isfinite(one_minus_e2) ? (h * h / mu) / one_minus_e2
                                                   : -((h / e) * (h / e) / mu);
    // Angles from atan2 of both of their components: an arccosine flattens
    // near 0 and pi, where it returns a multiple of about 1.5e-8 rad (so an
    // inclination of 1e-9 came back as 0).
    const double i = std::atan2(n, hv[2]);

    // The computed eccentricity vector's direction is uncertain by some eps
    // / e, and near a circle it leaves the orbital plane as far. Omega and nu
    // must both be measured to the in-plane part of that one vector, or
    // omega + nu misses the argument of latitude, which the state fixes to
    // the last bits: by eps / e (a round trip through the elements moved a
    // low orbit by centimetres at e = 1.5e-8), by up to pi where the
    // eccentricity is round-off. Neither the sign of ez nor r.v, whose round-
    // off is its own, can decide there. omega comes from h.(n x e) and
    // h (n.e), n the unit node vector (nz = 0), for every orbit; nu from
    // h.(e x r) and r.e up to e = 1/4, where eps / e has fallen to a few
    // eps, and from r.v beyond.
    const bool near_circular = e < CONSISTENT_ANOMALY;

    const Vector3 nxe{ny * ev[2], -nx * ev[2], nx * ev[1] - ny * ev[0]};
    const double sin_omega = (hv[0] * nxe[0] + hv[1] * nxe[1]) + hv[2] * nxe[2];
    double omega = std::atan2(sin_omega, h * ((nx * ev[0] + ny * ev[1]) + nz * ev[2]));
    if (omega < 0.0) omega += TWO_PI;

    double raan = std::atan2(hv[0], -hv[1]);
    if (raan < 0.0) raan += TWO_PI;

    const double rv = (x * vx + y * vy) + z * vz;
    const double re = r * e;
    const double cnu = (z * ev[2] + (x * ev[0] + y * ev[1])) / re;
    double snu;
    if (near_circular) {
        // h.(e x r) / (h r e)
        const Vector3 exr{ev[1] * z - ev[2] * y, ev[2] * x - ev[0] * z, ev[0] * y - ev[1] * x};
        snu = ((hv[0] * exr[0] + hv[1] * exr[1]) + hv[2] * exr[2]) / (h * re);
    } else {
        snu = rv * h / (mu * re);
    }
    double nu = std::atan2(snu, cnu);
    if (nu < 0.0) nu += TWO_PI;

    // An energy-derived axis fixes the conic kind; e must lie on its side of 1.
    double e_out = e;
    if (a_energy) {
        if (a > 0.0 && !(e < 1.0)) e_out = ECCENTRICITY_BELOW_ONE;
        if (a < 0.0 && !(e > 1.0)) e_out = ECCENTRICITY_ABOVE_ONE;
    }
    return ensure_finite_state({a, e_out, i, raan, omega, nu}, context);
}

// classical_to_cartesian in the units the problem is given in.
Result<CartesianState> state_from_classical(const ClassicalElements& elements, double mu) {
    ORVEX_CHECK(detail::require_positive(mu, "mu"));
    const double a = elements[0], e = elements[1], i = elements[2];
    const double raan = elements[3], omega = elements[4], nu = elements[5];

    const double sin_nu = std::sin(nu), cos_nu = std::cos(nu);
    const double w = e * cos_nu + 1.0;
    if (e > 1.0 && w <= 0.0) {
        return CoreError::invalid("true_anomaly", "lies at or beyond a hyperbolic asymptote");
    }
    const double p = (1.0 - e * e) * a;
    if (!(std::isfinite(p) && p > 0.0)) {
        return CoreError::invalid("elements", "must define a positive finite semilatus rectum");
    }

    const double r = p / w;
    const double s = std::sqrt(mu * p);
    const double pu = r * cos_nu, pv = r * sin_nu;
    const double vu = sin_nu * (-mu / s), vv = (e + cos_nu) * (mu / s);

    const double sO = std::sin(raan), cO = std::cos(raan);
    const double sw = std::sin(omega), cw = std::cos(omega);
    const double si = std::sin(i), ci = std::cos(i);
    const double rot[3][3] = {
        {cO * cw - ci * sO * sw, -cO * sw - ci * sO * cw, si * sO},
        {sO * cw + ci * cO * sw, ci * cO * cw - sO * sw, -cO * si},
        {si * sw, si * cw, ci},
    };
    // The perifocal state's zero third components stay in the rotation: their
    // signed-zero products decide the sign of a zero component, as in the full
    // matrix product.
    CartesianState out;
    for (int j = 0; j < 3; ++j) {
        out[j] = rot[j][2] * 0.0 + (rot[j][0] * pu + rot[j][1] * pv);
        out[3 + j] = rot[j][2] * 0.0 + (rot[j][0] * vu + rot[j][1] * vv);
    }
    if (!all_finite(out)) return CoreError::overflow("classical_to_cartesian");
    return out;
}

// cartesian_to_modified_equinoctial in the units the problem is given in.
Result<ModifiedEquinoctialElements> equinoctial_from_state(const CartesianState& state, double mu,
                                                           bool retrograde) {
    constexpr const char* context = "cartesian_to_modified_equinoctial";
    ORVEX_CHECK(check_state_and_mu(state, mu));
    const double x = state[0], y = state[1], z = state[2];
    const double retro = retrograde_factor(retrograde);

    const double r2 = radius_squared(state);
    if (r2 == 0.0) return CoreError::singular_geometry(context);

    const Vector3 hv = angular_momentum(state);
    const double h2 = square(hv[2]) + (square(hv[0]) + square(hv[1]));
    if (h2 == 0.0) return CoreError::singular_geometry(context);
    const double h_norm = std::sqrt(h2);

    const double d = 1.0 + retro * hv[2] / h_norm;
    if (std::fabs(d) <= EQUINOCTIAL_SINGULARITY_THRESHOLD) return CoreError::singular_geometry(context);

    const double r = std::sqrt(r2);
    const Vector3 ev = eccentricity_vector(state, hv, mu, r);

    const double h_eq = (-hv[1] / h_norm) / d;
    const double k_eq = (hv[0] / h_norm) / d;
    const double s2 = (square(h_eq) + square(k_eq)) + 1.0;
    const auto [fh, gh] = equinoctial_frame(h_eq, k_eq, retro, s2);

    const double f = fh[2] * ev[2] + (fh[1] * ev[1] + fh[0] * ev[0]);
    const double g = gh[2] * ev[2] + (gh[0] * ev[0] + gh[1] * ev[1]);
    const double p = h_norm * h_norm / mu;

    // Solve the best-conditioned pair of components of r = X f-hat + Y g-hat.
    const double det[3] = {fh[0] * gh[1] - fh[1] * gh[0], fh[0] * gh[2] - fh[2] * gh[0],
                           fh[1] * gh[2] - fh[2] * gh[1]};
    double cx, cy;
    switch (index_of_largest_magnitude(det, 3)) {
        case 0:
            cx = (x * gh[1] - y * gh[0]) / det[0];
            cy = (y * fh[0] - x * fh[1]) / det[0];
            break;
        case 1:
            cx = (x * gh[2] - z * gh[0]) / det[1];
            cy = (z * fh[0] - x * fh[2]) / det[1];
            break;
        default:
            cx = (y * gh[2] - z * gh[1]) / det[2];
            cy = (z * fh[1] - y * fh[2]) / det[2];
            break;
    }
    const double l = std::atan2(cy, cx);

    return ensure_finite_state({p, f, g, h_eq, k_eq, l}, context);
}

}  // namespace

// The conversions with a mu, in units of the problem's own: the length scale
// of a state is its radius, that of classical elements |a|.
Result<ClassicalElements> cartesian_to_classical(const CartesianState& state, double mu) {
    return detail::state_in_own_units(
        classical_from_state, detail::answer_out(detail::ELEMENT_DIMENSIONS, "cartesian_to_classical"), state, mu);
}

Result<CartesianState> classical_to_cartesian(const ClassicalElements& elements, double mu) {
    return detail::elements_in_own_units(std::fabs(elements[0]), state_from_classical,
                                         detail::answer_out(detail::STATE_DIMENSIONS, "classical_to_cartesian"),
                                         elements, mu);
}

Result<ModifiedEquinoctialElements> cartesian_to_modified_equinoctial(const CartesianState& state, double mu,
                                                                      bool retrograde) {
    return detail::state_in_own_units(
        detail::with_retrograde<equinoctial_from_state>(retrograde),
        detail::answer_out(detail::ELEMENT_DIMENSIONS, "cartesian_to_modified_equinoctial"), state, mu);
}

Result<ModifiedEquinoctialElements> classical_to_modified_equinoctial(const ClassicalElements& elements,
                                                                      bool retrograde) {
    ORVEX_CHECK(validate_classical_elements(elements));
    ORVEX_CHECK(check_inclination_range(elements[2]));
    return detail::classical_to_modified_equinoctial_formulas(elements, retrograde);
}

Result<ModifiedEquinoctialElements> detail::classical_to_modified_equinoctial_formulas(
    const ClassicalElements& elements, bool retrograde) {
    constexpr const char* context = "classical_to_modified_equinoctial";
    const double a = elements[0], e = elements[1], i = elements[2];
    const double raan = elements[3], omega = elements[4], nu = elements[5];
    const double retro = retrograde_factor(retrograde);

    const double half = i * 0.5;
    const double s_half = std::sin(half), c_half = std::cos(half);
    double t;
    if (!retrograde) {
        if (std::fabs(c_half) <= EQUINOCTIAL_SINGULARITY_THRESHOLD) return CoreError::singular_geometry(context);
        t = s_half / c_half;
    } else {
        if (std::fabs(s_half) <= EQUINOCTIAL_SINGULARITY_THRESHOLD) return CoreError::singular_geometry(context);
        t = c_half / s_half;
    }

    const double p = a * (1.0 - e * e);
    const double phi = omega + retro * raan;
    const double s_phi = std::sin(phi), c_phi = std::cos(phi);
    const double s_raan = std::sin(raan), c_raan = std::cos(raan);
    const double l = (omega + nu) + retro * raan;

    ORVEX_TRY(ModifiedEquinoctialElements out,
              ensure_finite_state({p, e * c_phi, e * s_phi, t * c_raan, t * s_raan, l}, context));
    if (out[0] <= 0.0) return CoreError::invalid("elements", "must define a positive semilatus rectum");
    return out;
}

namespace {

// modified_equinoctial_to_cartesian in the units the problem is given in.
Result<CartesianState> state_from_equinoctial(const ModifiedEquinoctialElements& elements, double mu,
                                              bool retrograde) {
    ORVEX_CHECK(check_equinoctial(elements));
    ORVEX_CHECK(detail::require_positive(mu, "mu"));
    const double p = elements[0], f = elements[1], g = elements[2];
    const double h = elements[3], k = elements[4], l = elements[5];
    const double retro = retrograde_factor(retrograde);

    const double sin_l = std::sin(l), cos_l = std::cos(l);
    const double w = f * cos_l + (g * sin_l + 1.0);
    if (w <= 0.0) return CoreError::invalid("true_longitude", "lies at or beyond an orbital asymptote");

    const double s2 = square(h) + (square(k) + 1.0);
    const auto [fh, gh] = equinoctial_frame(h, k, retro, s2);

    const double r = p / w;
    const double cx = r * cos_l, cy = r * sin_l;
    const double q = std::sqrt(mu / p);
    const double vx = -q * (g + sin_l), vy = q * (f + cos_l);

    CartesianState out;
    for (int j = 0; j < 3; ++j) {
        out[j] = std::fma(cx, fh[j], cy * gh[j]);
        out[3 + j] = std::fma(vx, fh[j], vy * gh[j]);
    }
    if (!all_finite(out)) return CoreError::overflow("modified_equinoctial_to_cartesian");
    return out;
}

}  // namespace

// In units of the problem's own, whose length scale is p.
Result<CartesianState> modified_equinoctial_to_cartesian(const ModifiedEquinoctialElements& elements, double mu,
                                                         bool retrograde) {
    return detail::elements_in_own_units(
        elements[0], detail::with_retrograde<state_from_equinoctial>(retrograde),
        detail::answer_out(detail::STATE_DIMENSIONS, "modified_equinoctial_to_cartesian"), elements, mu);
}

Result<ClassicalElements> modified_equinoctial_to_classical(const ModifiedEquinoctialElements& elements,
                                                            bool retrograde) {
    constexpr const char* context = "modified_equinoctial_to_classical";
    ORVEX_CHECK(check_equinoctial(elements));
    const double p = elements[0], f = elements[1], g = elements[2];
    const double h = elements[3], k = elements[4], l = elements[5];
    const double retro = retrograde_factor(retrograde);

    // Only exactly zero pairs are singular: sums of squares that underflow
    // (e or tan(i/2) below about 1e-162) keep their roots through norm_from.
    if ((f == 0.0 && g == 0.0) || (h == 0.0 && k == 0.0)) return CoreError::singular_geometry(context);

    const double e = norm_from(square(f) + square(g), f, g);
    const double one_minus_e2 = 1.0 - e * e;
    if (one_minus_e2 == 0.0) {
        return CoreError::invalid("elements", "exactly parabolic elements have no finite semi-major axis");
    }

    double varpi = std::atan2(g, f);
    if (varpi < 0.0) varpi += TWO_PI;
    double raan = std::atan2(k, h);
    if (raan < 0.0) raan += TWO_PI;
    const double tilt = 2.0 * std::atan(norm_from(square(h) + square(k), h, k));
    const double i = retrograde ? PI - tilt : tilt;

    double omega = varpi - retro * raan;
    if (omega < 0.0) {
        omega += TWO_PI;
    } else if (omega > TWO_PI) {
        omega -= TWO_PI;
    }
    const double nu = (l - retro * raan) - omega;
    const double a = p / one_minus_e2;

    const ClassicalElements out{a, e, i, raan, omega, nu};
    if (!all_finite(out)) return CoreError::overflow(context);
    return out;
}

}  // namespace orvex
