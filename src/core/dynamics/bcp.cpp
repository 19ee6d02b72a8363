#include "bcp.hpp"

#include <cmath>

#include "model_checks.hpp"
#include "point_mass_gravity.hpp"
#include "primaries.hpp"
#include "variational_matrix.hpp"

namespace orvex {

using namespace dynamics_detail;

namespace {

constexpr const char* SUN_DISTANCE = "BCP Sun distance";
constexpr const char* DYNAMICS = "BCP dynamics";

// The validated geometry: both primaries and the Sun's direction u = (c, s, 0)
// and relative position d3 = r - rho_sun u.
struct Geometry {
    Primaries primaries;
    double c;
    double s;
    Vector3 d3;
    double d3sq;
};

Check check(std::span<const double, 6> st, std::span<const double, 4> parameters, double time, Geometry& g) {
    ORVEX_CHECKED(check_time_and_state(st, time));
    const double mu = parameters[0], mu_sun = parameters[1], rho_sun = parameters[2],
                 omega_sun = parameters[3];
    ORVEX_CHECKED(check_mass_ratio(mu));
    if (!std::isfinite(mu_sun)) return non_finite("mu_sun");
    if (mu_sun < 0.0) return invalid("mu_sun", "must be non-negative");
    if (!std::isfinite(rho_sun)) return non_finite("rho_sun");
    if (rho_sun <= 0.0) return invalid("rho_sun", "must be greater than zero");
    if (!std::isfinite(omega_sun)) return non_finite("omega_sun");
    ORVEX_CHECKED(locate_primaries(st, mu, BCP_PRIMARIES, g.primaries));
    const double theta = time * omega_sun;
    g.c = std::cos(theta);
    g.s = std::sin(theta);
    g.d3 = {st[0] - rho_sun * g.c, st[1] - rho_sun * g.s, st[2]};
    g.d3sq = squared_length(g.d3[0], g.d3[1], g.d3[2]);
    return check_squared_distance(g.d3sq, SUN_DISTANCE);
}

}  // namespace

Status validate_bcp_dynamics(std::span<const double, 6> state, std::span<const double, 4> parameters,
                             double time) {
    Geometry g;
    return check(state, parameters, time, g).status();
}

Status bcp_dynamics_rhs(std::span<const double, 6> st, std::span<const double, 4> parameters, double time,
                        std::span<double, 6> out) {
    Geometry g;
    if (const Check c = check(st, parameters, time, g); !c.ok()) [[unlikely]] return c.error();
    const double mu = parameters[0], mu_sun = parameters[1], rho_sun = parameters[2];
    Vector3 a1, a2, a3;
    ORVEX_CHECK(primary_accelerations(g.primaries, mu, BCP_PRIMARIES, a1, a2));
    if (point_mass_in_safe_range(g.d3sq, mu_sun)) [[likely]] {
        a3 = point_mass_acceleration(g.d3, inverse_cube(g.d3sq), mu_sun);
    } else {
        ORVEX_TRY(const PointMassGravity sun, point_mass_gravity(g.d3, SUN_DISTANCE, mu_sun));
        a3 = sun.acceleration;
    }
    // The Sun's pull on the origin, subtracted (no z component).
    const double k = -mu_sun / (rho_sun * rho_sun);
    const double x = st[0], y = st[1], vx = st[3], vy = st[4];
    const std::array<double, 6> f{vx,
                                  vy,
                                  st[5],
                                  k * g.c + (a3[0] + (a2[0] + (a1[0] + (x + (vy + vy))))),
                                  k * g.s + (a3[1] + (a2[1] + (a1[1] + (y - (vx + vx))))),
                                  (a1[2] + a2[2]) + a3[2]};
    return store_derivative(f, out, DYNAMICS);
}

Status bcp_variational_rhs(std::span<const double, 6> st, std::span<const double, 4> parameters, double time,
                           std::span<double, 36> a, std::span<double, 24> p) {
    Geometry g;
    if (const Check c = check(st, parameters, time, g); !c.ok()) [[unlikely]] return c.error();
    const double mu = parameters[0], mu_sun = parameters[1], rho_sun = parameters[2];
    Matrix3x3 m;
    ORVEX_CHECK(primary_position_gradient(g.primaries, mu, BCP_PRIMARIES, m));
    ORVEX_TRY(const PointMassGravity sun, point_mass_gravity(g.d3, SUN_DISTANCE, mu_sun));
    const Matrix3x3& g3 = sun.gradient;
    for (std::size_t i = 0; i < 9; ++i) m[i] = m[i] + g3[i];
    write_variational_matrix(a, m, CORIOLIS_GRADIENT);
    for (double& v : p) v = 0.0;

    Vector3 p1;
    ORVEX_CHECK(primary_one_mu_derivative(st, mu, BCP_PRIMARIES.one, p1));
    ORVEX_TRY(const Vector3 p2, bcp_primary_two_mu_derivative(g.primaries.r2, mu));

    const Vector3& d3 = g.d3;
    const double d3sq = d3[2] * d3[2] + (d3[0] * d3[0] + d3[1] * d3[1]);
    ORVEX_CHECK(check_squared_distance(d3sq, SUN_DISTANCE).status());
    const double ds = std::sqrt(d3sq);
    const double invs3 = 1.0 / (ds * (ds * ds));
    const double k2 = 1.0 / (rho_sun * rho_sun);
    const double k3 = k2 / rho_sun;

    const Vector3 u{g.c, g.s, 0.0};
    const Vector3 w{-g.s, g.c, 0.0};  // du / dtheta
    for (std::size_t j = 0; j < 3; ++j) {
        const double g3u = (g.c * g3[3 * j] + g.s * g3[3 * j + 1]) + 0.0 * g3[3 * j + 2];
        const double g3w = (g.c * g3[3 * j + 1] - g.s * g3[3 * j]) + 0.0 * g3[3 * j + 2];
        double* row = &p[4 * (3 + j)];
        row[0] = p1[j] + p2[j];
        row[1] = -d3[j] * invs3 - k2 * u[j];
        row[2] = 2.0 * mu_sun * u[j] * k3 - g3u;
        row[3] = -(rho_sun * time) * g3w - k2 * (time * mu_sun * w[j]);
    }
    return check_bcp_variational_derivative_finite(a, p);
}

Result<Vector3> bcp_primary_two_mu_derivative(const Vector3& r2, double mu) {
    const char* context = BCP_PRIMARIES.two;
    const double a = r2[0];
    const double d2sq = squared_length(r2[0], r2[1], r2[2]);
    ORVEX_CHECK(check_squared_distance(d2sq, context).status());
    const double inv3 = inverse_cube(d2sq);
    const double inv5 = inv3 / d2sq;
    Vector3 out;
    for (std::size_t j = 0; j < 3; ++j) {
        const double delta = j == 0 ? 1.0 : 0.0;
        out[j] = -r2[j] * inv3 - mu * (delta * inv3 + -3.0 * r2[j] * a * inv5);
    }
    if (!all_finite(out)) return CoreError::overflow(context);
    return out;
}

}  // namespace orvex
