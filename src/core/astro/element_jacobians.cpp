// Jacobians of the Cartesian <-> modified equinoctial conversions, evaluated
// once on Dual6 numbers seeded with the six inputs.
//
// The Cartesian-to-equinoctial direction differentiates a closed form that
// needs no case split (the conversion itself picks the best-conditioned pair
// of components for L, which would make the derivative piecewise); f and g
// come from the x and y components of the eccentricity vector and of
// h-hat x e, which together span the orbit plane in either orbit mode.
#include "core/astro/element_jacobians.hpp"

#include <cmath>

#include "core/astro/dual.hpp"
#include "core/astro/scalar_checks.hpp"

namespace orvex {

namespace {

Dual6 sq(const Dual6& a) noexcept { return a * a; }

std::array<Dual6, 6> seed(const std::array<double, 6>& values) noexcept {
    std::array<Dual6, 6> out;
    for (std::size_t j = 0; j < 6; ++j) out[j] = Dual6::variable(values[j], j);
    return out;
}

// cartesian_to_modified_equinoctial_jacobian in the units the problem is
// given in.
Result<Matrix6x6> equinoctial_jacobian_of_state(const CartesianState& state, double mu, bool retrograde) {
    constexpr const char* context = "cartesian_to_modified_equinoctial_jacobian";
    if (!all_finite(state)) return CoreError::non_finite("state");
    ORVEX_CHECK(detail::require_positive(mu, "mu"));

    const std::array<Dual6, 6> s = seed(state);
    const auto& [x, y, z, vx, vy, vz] = s;
    const Dual6 one = Dual6::constant(1.0);
    const Dual6 two = Dual6::constant(2.0);
    const Dual6 retro = Dual6::constant(retrograde_factor(retrograde));
    const Dual6 mu_dual = Dual6::constant(mu);

    const auto [hx, hy, hz] = angular_momentum(s);
    const Dual6 h2 = sq(hz) + (sq(hx) + sq(hy));
    const Dual6 h_norm = sqrt(h2);

    const Dual6 r2 = radius_squared(s);
    const Dual6 r = sqrt(r2);
    const Dual6 vv = (sq(vx) + sq(vy)) + sq(vz);
    const Dual6 rv = (x * vx + y * vy) + z * vz;

    if (r2.value == 0.0 || h2.value == 0.0) return CoreError::singular_geometry(context);
    const Dual6 d = h_norm + retro * hz;
    if (std::fabs(d.value) <= EQUINOCTIAL_SINGULARITY_THRESHOLD * h_norm.value) {
        return CoreError::singular_geometry(context);
    }

    const Dual6 p = h2 / mu_dual;
    const Dual6 h = (-hy) / d;
    const Dual6 k = hx / d;
    const Dual6 s2 = (sq(h) + one) + sq(k);

    // x and y components of the eccentricity vector and of h-hat x e.
    const Dual6 radial = vv / mu_dual - one / r;
    const Dual6 ex = radial * x - (rv * vx) / mu_dual;
    const Dual6 ey = radial * y - (rv * vy) / mu_dual;
    const Dual6 p_prime = (r2 * vv - sq(rv)) / mu_dual;
    const Dual6 qx = ((p_prime - r) * vx + (rv * x) / r) / h_norm;
    const Dual6 qy = ((p_prime - r) * vy + (rv * y) / r) / h_norm;

    const Dual6 f = ((ex + qy * retro) * s2) / two;
    const Dual6 g = ((retro * ey - qx) * s2) / two;

    // True longitude from the direction of r in the equinoctial frame.
    const Dual6 ux = x / r, uy = y / r, uz = z / r;
    const Dual6 two_kh = two * k * h;
    const Dual6 cx = ((ux * ((sq(h) + one) - sq(k)) + uy * two_kh) + uz * (-two * retro * k)) / s2;
    const Dual6 cy = ((ux * (two * retro * k * h) + uy * (retro * ((one - sq(h)) + sq(k)))) + uz * (two * h)) / s2;
    const Dual6 l = Dual6::atan2(cy, cx);

    return dual_jacobian_6x6({p, f, g, h, k, l}, context);
}

}  // namespace

// In units of the problem's own, whose length scale is the radius.
Result<Matrix6x6> cartesian_to_modified_equinoctial_jacobian(const CartesianState& state, double mu,
                                                              bool retrograde) {
    return detail::state_in_own_units(detail::with_retrograde<equinoctial_jacobian_of_state>(retrograde),
                                      detail::answer_out(detail::ELEMENT_DIMENSIONS, detail::STATE_DIMENSIONS,
                                                         "cartesian_to_modified_equinoctial_jacobian"),
                                      state, mu);
}

namespace {

// modified_equinoctial_to_cartesian_jacobian in the units the problem is
// given in.
Result<Matrix6x6> cartesian_jacobian_of_equinoctial(const ModifiedEquinoctialElements& elements, double mu,
                                                    bool retrograde) {
    if (!all_finite(elements)) return CoreError::non_finite("elements");
    ORVEX_CHECK(detail::require_positive(mu, "mu"));
    if (elements[0] <= 0.0) return CoreError::invalid("semilatus_rectum", "must be greater than zero");

    const double sin_value = std::sin(elements[5]);
    const double cos_value = std::cos(elements[5]);
    if (cos_value * elements[1] + (sin_value * elements[2] + 1.0) <= 0.0) {
        return CoreError::invalid("elements", "true longitude is at or beyond an orbital asymptote");
    }

    const auto [p, f, g, h, k, l] = seed(elements);
    const Dual6 one = Dual6::constant(1.0);
    const Dual6 retro = Dual6::constant(retrograde_factor(retrograde));
    const auto [sin_l, cos_l] = sin_cos(l, sin_value, cos_value);

    const Dual6 s2 = sq(h) + (sq(k) + one);
    const Dual6 w = cos_l * f + (sin_l * g + one);
    const Dual6 radius = p / w;

    const auto [f_hat, g_hat] = equinoctial_frame(h, k, retro, s2);

    const Dual6 cx = cos_l * radius;
    const Dual6 cy = sin_l * radius;
    const Dual6 c = sqrt(Dual6::constant(mu) / p);
    const Dual6 cx_dot = -(c * (g + sin_l));
    const Dual6 cy_dot = c * (f + cos_l);

    std::array<Dual6, 6> out;
    for (std::size_t i = 0; i < 3; ++i) {
        out[i] = f_hat[i] * cx + g_hat[i] * cy;
        out[3 + i] = cx_dot * f_hat[i] + cy_dot * g_hat[i];
    }
    return dual_jacobian_6x6(out, "modified_equinoctial_to_cartesian_jacobian");
}

}  // namespace

// In units of the problem's own, whose length scale is p.
Result<Matrix6x6> modified_equinoctial_to_cartesian_jacobian(const ModifiedEquinoctialElements& elements,
                                                              double mu, bool retrograde) {
    return detail::elements_in_own_units(elements[0], detail::with_retrograde<cartesian_jacobian_of_equinoctial>(retrograde),
                                         detail::answer_out(detail::STATE_DIMENSIONS, detail::ELEMENT_DIMENSIONS,
                                                            "modified_equinoctial_to_cartesian_jacobian"),
                                         elements, mu);
}

}  // namespace orvex
