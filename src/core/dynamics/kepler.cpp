#include "kepler.hpp"

#include <cmath>

#include "model_checks.hpp"
#include "point_mass_gravity.hpp"
#include "variational_matrix.hpp"

namespace orvex {

using namespace dynamics_detail;

namespace {

using K = KeplerDynamics;

ModelCheck check_radius(std::span<const double, 6> s) noexcept {
    return check_squared_distance(squared_length(s[0], s[1], s[2]), K::radius_context);
}

// The fully checked evaluation of a point: the point's tests, the checked
// gravity, then the derivative's finiteness.
Status rhs_checked(double mu, std::span<const double, 6> s, double time, std::span<double, 6> out) {
    ORVEX_CHECK(check_time_and_state(s, time).status());
    ORVEX_CHECK(check_radius(s).status());
    ORVEX_TRY(const PointMassGravity g, point_mass_gravity(Vector3{s[0], s[1], s[2]}, K::radius_context, mu));
    const Vector3& a = g.acceleration;
    return store_derivative<6>({s[3], s[4], s[5], a[0], a[1], a[2]}, out, K::name);
}

}  // namespace

ModelCheck KeplerDynamics::check_constants(std::span<const double, 1> parameters) noexcept {
    const double mu = parameters[0];
    if (!std::isfinite(mu)) return non_finite("mu");
    if (mu <= 0.0) return invalid("mu", "must be greater than zero");
    return PASSED;
}

ModelCheck KeplerDynamics::check(std::span<const double, 6> s, std::span<const double, 1> parameters,
                                 double time) noexcept {
    ORVEX_CHECKED(check_time_and_state(s, time));
    ORVEX_CHECKED(check_constants(parameters));
    return check_radius(s);
}

ModelCheck KeplerDynamics::check_point(const Constants&, std::span<const double, 6> s, double time) noexcept {
    ORVEX_CHECKED(check_time_and_state(s, time));
    return check_radius(s);
}

// The common case is decided by one test: a finite time and velocity, and
// the squared radius and mu in the safe range of point-mass gravity. These
// imply every test of the point and a finite derivative, so the kernel then
// runs unchecked; every other case takes the checked path.
Status KeplerDynamics::rhs(const Constants& c, std::span<const double, 6> s, double time, std::span<double, 6> out) {
    const double mu = c.mu;
    const Vector3 r{s[0], s[1], s[2]};
    const double r2 = squared_length(r[0], r[1], r[2]);
    const bool common = std::isfinite(time) & point_mass_in_safe_range(r2, mu) & std::isfinite(s[3]) &
                        std::isfinite(s[4]) & std::isfinite(s[5]);
    if (!common) [[unlikely]] return rhs_checked(mu, s, time, out);
    const Vector3 a = point_mass_acceleration(r, inverse_cube(r2), mu);
    out[0] = s[3];
    out[1] = s[4];
    out[2] = s[5];
    out[3] = a[0];
    out[4] = a[1];
    out[5] = a[2];
    return ok_status();
}

// In the safe range of point-mass gravity the gradient is formed as the
// checked operation forms it, without its tests, which cannot fail there
// (every value stays below about 1e251).
Status KeplerDynamics::jacobians(const Constants& c, std::span<const double, 6> s, double, std::span<double, 36> a,
                                 std::span<double, 6> mu_derivative) {
    const Vector3 position{s[0], s[1], s[2]};
    const double r2 = squared_length(s[0], s[1], s[2]);
    const bool safe = point_mass_in_safe_range(r2, c.mu);
    if (safe) [[likely]] {
        const double inv3 = inverse_cube(r2);
        Matrix3x3 g;
        point_mass_gradient(position, inv3, inv3 / r2, c.mu, g);
        write_variational_matrix(a, g, Matrix3x3{});
    } else {
        ORVEX_TRY(const PointMassGravity g, point_mass_gravity(position, radius_context, c.mu));
        write_variational_matrix(a, g.gradient, Matrix3x3{});
    }
    const double r = std::sqrt(r2);
    const double inv3 = 1.0 / (r * (r * r));
    mu_derivative[0] = 0.0;
    mu_derivative[1] = 0.0;
    mu_derivative[2] = 0.0;
    mu_derivative[3] = -s[0] * inv3;
    mu_derivative[4] = -s[1] * inv3;
    mu_derivative[5] = -s[2] * inv3;
    if (safe) [[likely]] return ok_status();
    return check_variational_derivative_finite(name, a, mu_derivative);
}

}  // namespace orvex
