/*
 * Checks states and computes the acceleration of an ideal solar sail under unit-mu point-mass
 * gravity. `constants` turns the parameters alpha, beta and lightness into the angle products
 * once, and `rhs` combines them with each state. `check` is the full check of state, parameters
 * and time, while `check_point` checks time and state per evaluation. Both then pass through
 * `check_geometry`, which tests the squared radius and the squared angular momentum r x v before
 * `rhs` divides by either length.
 */
#include "zoh_solar_sail.hpp"

#include <cmath>

#include "model_checks.hpp"
#include "point_mass_gravity.hpp"

namespace orvex {

using namespace dynamics_detail;

namespace {

// Only squared lengths are formed, so no square root is taken before the check. The radius is
// tested first, so a state failing both reports the radius context.
ModelCheck check_geometry(std::span<const double, 6> s) noexcept {
    const double x = s[0], y = s[1], z = s[2], vx = s[3], vy = s[4], vz = s[5];
    ORVEX_CHECKED(check_squared_distance(squared_length(x, y, z), ZohSolarSailDynamics::radius_context));
    const double hx = y * vz - z * vy, hy = vx * z - vz * x, hz = x * vy - y * vx;
    return check_squared_distance(hz * hz + (hx * hx + hy * hy), ZohSolarSailDynamics::angular_momentum_context);
}

}  // namespace

// Keeps the parameters unchanged beside the products. For alpha = 0 the products are 1, 1, 0 and
// 0, so the sail pushes purely along rhat with lightness / r^2, whatever beta is.
ZohSolarSailDynamics::Constants ZohSolarSailDynamics::constants(std::span<const double, 3> p) noexcept {
    const double sa = std::sin(p[0]), ca = std::cos(p[0]), sb = std::sin(p[1]), cb = std::cos(p[1]);
    return {{p[0], p[1], p[2]}, ca, ca * ca, sa * cb, sa * sb};
}

ModelCheck ZohSolarSailDynamics::check(std::span<const double, 6> s, std::span<const double, 3> parameters,
                                       double time) noexcept {
    ORVEX_CHECKED(check_zoh_inputs(s, parameters, time));
    return check_geometry(s);
}

// Parameters are not rechecked here; they are covered by `check_constants` and `check`, and the
// Constants argument is ignored.
ModelCheck ZohSolarSailDynamics::check_point(const Constants&, std::span<const double, 6> s, double time) noexcept {
    ORVEX_CHECKED(check_time_and_state(s, time));
    return check_geometry(s);
}

Status ZohSolarSailDynamics::rhs(const Constants& c, std::span<const double, 6> s, double time,
                                 std::span<double, 6> out) {
    // Runs before any division by rn or hn below, returning the check's error without writing
    // `out`.
    if (const ModelCheck check = check_point(c, s, time); !check.ok()) [[unlikely]] return check.error();
    const double x = s[0], y = s[1], z = s[2], vx = s[3], vy = s[4], vz = s[5];
    const double lightness = c.parameters[2];
    const double hx = y * vz - z * vy, hy = vx * z - vz * x, hz = x * vy - y * vx;
    const double r2 = (x * x + y * y) + z * z;
    const double h2 = (hx * hx + hy * hy) + hz * hz;
    const double rn = std::sqrt(r2), hn = std::sqrt(h2);
    const double r[3] = {x, y, z};
    const double rhat[3] = {x / rn, y / rn, z / rn};
    const double hhat[3] = {hx / hn, hy / hn, hz / hn};
    // This is hhat x rhat, the sense the header's formula uses. Since rhat is perpendicular to
    // hhat it is a unit vector, completing the radial, normal and transverse triad.
    const double t[3] = {
        rhat[2] * hhat[1] - rhat[1] * hhat[2],
        rhat[0] * hhat[2] - rhat[2] * hhat[0],
        rhat[1] * hhat[0] - hhat[1] * rhat[0],
    };
    // Sail magnitude lightness cos^2 alpha / r^2, then split along rhat, hhat and t by the three
    // precomputed angle products.
    const double sail = c.cos_alpha_squared * (lightness / r2);
    const double c_r = c.cos_alpha * sail, c_h = c.sin_alpha_cos_beta * sail, c_t = c.sin_alpha_sin_beta * sail;
    // Gravity with mu = 1: gk * r is -r / |r|^3. For r = (2, 0, 0), gk = -1/8 and the x
    // acceleration is -0.25 = -1/|r|^2.
    const double gk = -1.0 / (r2 * rn);
    std::array<double, 6> rates;
    rates[0] = vx;
    rates[1] = vy;
    rates[2] = vz;
    for (std::size_t i = 0; i < 3; ++i) rates[3 + i] = c_h * hhat[i] + ((gk * r[i] + c_r * rhat[i]) + c_t * t[i]);
    return store_derivative(rates, out, name);
}

}  // namespace orvex
