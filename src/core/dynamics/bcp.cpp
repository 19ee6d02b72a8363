#include "bcp.hpp"

#include <cmath>

#include "model_checks.hpp"
#include "point_mass_gravity.hpp"
#include "primaries.hpp"
#include "variational_matrix.hpp"

namespace orvex {

using namespace dynamics_detail;

namespace {

using B = BcpDynamics;
constexpr PrimaryContexts CONTEXTS{B::primary_one_context, B::primary_two_context};

// The geometry of a point: both primaries and the Sun's direction
// u = (c, s, 0) and relative position d3 = r - rho_sun u.
struct Geometry {
    Primaries primaries;
    double c;
    double s;
    Vector3 d3;
    double d3sq;
};

// The tests of a point after the time and the state: the primaries, then
// the Sun.
ModelCheck locate(std::span<const double, 6> st, double mu, double rho_sun, double omega_sun, double time,
                  Geometry& g) {
    ORVEX_CHECKED(locate_primaries(st, mu, CONTEXTS, g.primaries));
    const double theta = time * omega_sun;
    g.c = std::cos(theta);
    g.s = std::sin(theta);
    g.d3 = {st[0] - rho_sun * g.c, st[1] - rho_sun * g.s, st[2]};
    g.d3sq = squared_length(g.d3[0], g.d3[1], g.d3[2]);
    return check_squared_distance(g.d3sq, B::sun_context);
}

ModelCheck check_point_at(const B::Constants& k, std::span<const double, 6> st, double time, Geometry& g) {
    ORVEX_CHECKED(check_time_and_state(st, time));
    return locate(st, k.mu, k.rho_sun, k.omega_sun, time, g);
}

// d a2 / d mu of a2 = -mu r2 / |r2|^3 for r2 relative to primary two.
Result<Vector3> primary_two_mu_derivative(const Vector3& r2, double mu) {
    const char* context = CONTEXTS.two;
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

// Overflow under the model's name at the first non-finite value of A, then of the
// parameter derivatives.
Status check_variational_finite(std::span<const double, 36> a, std::span<const double, 24> p) {
    if (!all_finite(a.data(), 36) || !all_finite(p.data(), 24)) return CoreError::overflow(B::name);
    return ok_status();
}

}  // namespace

ModelCheck BcpDynamics::check_constants(std::span<const double, 4> parameters) noexcept {
    const double mu = parameters[0], mu_sun = parameters[1], rho_sun = parameters[2], omega_sun = parameters[3];
    ORVEX_CHECKED(check_mass_ratio(mu));
    if (!std::isfinite(mu_sun)) return non_finite("mu_sun");
    if (mu_sun < 0.0) return invalid("mu_sun", "must be non-negative");
    if (!std::isfinite(rho_sun)) return non_finite("rho_sun");
    if (rho_sun <= 0.0) return invalid("rho_sun", "must be greater than zero");
    if (!std::isfinite(omega_sun)) return non_finite("omega_sun");
    return PASSED;
}

BcpDynamics::Constants BcpDynamics::constants(std::span<const double, 4> parameters) noexcept {
    const double mu_sun = parameters[1], rho_sun = parameters[2];
    const double k2 = 1.0 / (rho_sun * rho_sun);
    return {parameters[0], mu_sun, rho_sun, parameters[3], -mu_sun / (rho_sun * rho_sun), k2, k2 / rho_sun};
}

ModelCheck BcpDynamics::check(std::span<const double, 6> st, std::span<const double, 4> parameters,
                              double time) noexcept {
    ORVEX_CHECKED(check_time_and_state(st, time));
    ORVEX_CHECKED(check_constants(parameters));
    Geometry g;
    return locate(st, parameters[0], parameters[2], parameters[3], time, g);
}

// Well inside the Sun's orbit the point is tested without the sine and
// cosine of the Sun's angle: where |r| is at most half the Sun's distance
// (that within 1e-100 to 1e100) and the angle is finite, the Sun's squared
// distance is at least a fifth of rho_sun^2 and at most three times it,
// whatever the angle, so its test passes and only the time, the state and
// the primaries can fail, with the errors of the whole test.
ModelCheck BcpDynamics::check_point(const Constants& k, std::span<const double, 6> st, double time) noexcept {
    const double rho = k.rho_sun;
    if (std::isfinite(time * k.omega_sun) && rho >= 1e-100 && rho <= 1e100 &&
        squared_length(st[0], st[1], st[2]) <= 0.25 * (rho * rho)) {
        ORVEX_CHECKED(check_time_and_state(st, time));
        Primaries p;
        return locate_primaries(st, k.mu, CONTEXTS, p);
    }
    Geometry g;
    return check_point_at(k, st, time, g);
}

Status BcpDynamics::rhs(const Constants& k, std::span<const double, 6> st, double time, std::span<double, 6> out) {
    Geometry g;
    if (const ModelCheck c = check_point_at(k, st, time, g); !c.ok()) [[unlikely]] return c.error();
    Vector3 a1, a2, a3;
    ORVEX_CHECK(primary_accelerations(g.primaries, k.mu, CONTEXTS, a1, a2));
    if (point_mass_in_safe_range(g.d3sq, k.mu_sun)) [[likely]] {
        a3 = point_mass_acceleration(g.d3, inverse_cube(g.d3sq), k.mu_sun);
    } else {
        ORVEX_TRY(const PointMassGravity sun, point_mass_gravity(g.d3, sun_context, k.mu_sun));
        a3 = sun.acceleration;
    }
    // The Sun's pull on the origin, subtracted (no z component).
    const double x = st[0], y = st[1], vx = st[3], vy = st[4];
    const std::array<double, 6> f{vx,
                                  vy,
                                  st[5],
                                  k.indirect * g.c + (a3[0] + (a2[0] + (a1[0] + (x + (vy + vy))))),
                                  k.indirect * g.s + (a3[1] + (a2[1] + (a1[1] + (y - (vx + vx))))),
                                  (a1[2] + a2[2]) + a3[2]};
    return store_derivative(f, out, name);
}

Status BcpDynamics::jacobians(const Constants& k, std::span<const double, 6> st, double time,
                              std::span<double, 36> a, std::span<double, 24> p) {
    Geometry g;
    (void)locate(st, k.mu, k.rho_sun, k.omega_sun, time, g);  // the point passed its check in `rhs`
    const double mu = k.mu, mu_sun = k.mu_sun, rho_sun = k.rho_sun;
    Matrix3x3 m, g3;
    // In the safe range of point-mass gravity the gradients are formed as the
    // checked operations form them, without their tests, which cannot fail there.
    if (safe_squared_distance(g.primaries.d1sq) & safe_squared_distance(g.primaries.d2sq) &
        point_mass_in_safe_range(g.d3sq, mu_sun)) [[likely]] {
        (void)primary_position_gradient_in_safe_range(g.primaries, mu, m);
        const double inv3 = inverse_cube(g.d3sq);
        point_mass_gradient(g.d3, inv3, inv3 / g.d3sq, mu_sun, g3);
    } else {
        ORVEX_CHECK(primary_position_gradient(g.primaries, mu, CONTEXTS, m));
        ORVEX_TRY(const PointMassGravity sun, point_mass_gravity(g.d3, sun_context, mu_sun));
        g3 = sun.gradient;
    }
    for (std::size_t i = 0; i < 9; ++i) m[i] = m[i] + g3[i];
    write_variational_matrix(a, m, CORIOLIS_GRADIENT);
    for (double& v : p) v = 0.0;

    Vector3 p1;
    ORVEX_CHECK(primary_one_mu_derivative(st, mu, CONTEXTS.one, p1));
    ORVEX_TRY(const Vector3 p2, primary_two_mu_derivative(g.primaries.r2, mu));

    const Vector3& d3 = g.d3;
    const double d3sq = d3[2] * d3[2] + (d3[0] * d3[0] + d3[1] * d3[1]);
    ORVEX_CHECK(check_squared_distance(d3sq, sun_context).status());
    const double ds = std::sqrt(d3sq);
    const double invs3 = 1.0 / (ds * (ds * ds));

    const Vector3 u{g.c, g.s, 0.0};
    const Vector3 w{-g.s, g.c, 0.0};  // du / dtheta
    for (std::size_t j = 0; j < 3; ++j) {
        const double g3u = (g.c * g3[3 * j] + g.s * g3[3 * j + 1]) + 0.0 * g3[3 * j + 2];
        const double g3w = (g.c * g3[3 * j + 1] - g.s * g3[3 * j]) + 0.0 * g3[3 * j + 2];
        double* row = &p[4 * (3 + j)];
        row[0] = p1[j] + p2[j];
        row[1] = -d3[j] * invs3 - k.k2 * u[j];
        row[2] = 2.0 * mu_sun * u[j] * k.k3 - g3u;
        row[3] = -(rho_sun * time) * g3w - k.k2 * (time * mu_sun * w[j]);
    }
    return check_variational_finite(a, p);
}

}  // namespace orvex
