#include "kepler.hpp"

#include <cmath>

#include "model_checks.hpp"
#include "point_mass_gravity.hpp"
#include "variational_matrix.hpp"

namespace orvex {

using namespace dynamics_detail;

namespace {

constexpr const char* RADIUS = "Kepler dynamics radius";
constexpr const char* DYNAMICS = "Kepler dynamics";

// The validation; returns the squared radius through r2.
Check check(std::span<const double, 6> s, std::span<const double, 1> parameters, double time, double& r2) {
    ORVEX_CHECKED(check_time_and_state(s, time));
    const double mu = parameters[0];
    if (!std::isfinite(mu)) return non_finite("mu");
    if (mu <= 0.0) return invalid("mu", "must be greater than zero");
    r2 = squared_length(s[0], s[1], s[2]);
    return check_squared_distance(r2, RADIUS);
}

}  // namespace

Status validate_kepler_dynamics(std::span<const double, 6> state, std::span<const double, 1> parameters,
                                double time) {
    double r2;
    return check(state, parameters, time, r2).status();
}

namespace {

// The fully checked evaluation: every test in order, the first failure reported.
Status kepler_rhs_checked(std::span<const double, 6> s, std::span<const double, 1> parameters, double time,
                          std::span<double, 6> out) {
    double r2;
    if (const Check c = check(s, parameters, time, r2); !c.ok()) return c.error();
    ORVEX_TRY(const PointMassGravity g, point_mass_gravity(Vector3{s[0], s[1], s[2]}, RADIUS, parameters[0]));
    const Vector3& a = g.acceleration;
    return store_derivative<6>({s[3], s[4], s[5], a[0], a[1], a[2]}, out, DYNAMICS);
}

}  // namespace

// The common case is decided by one test: a finite time and velocity, mu in
// (0, 1e100] and the squared radius in the safe range of point-mass gravity.
// These imply every validation test and a finite derivative, so the kernel
// then runs unchecked; every other case takes the checked path.
Status kepler_dynamics_rhs(std::span<const double, 6> s, std::span<const double, 1> parameters, double time,
                           std::span<double, 6> out) {
    const double mu = parameters[0];
    const Vector3 r{s[0], s[1], s[2]};
    const double r2 = squared_length(r[0], r[1], r[2]);
    const bool common = std::isfinite(time) & (mu > 0.0) & point_mass_in_safe_range(r2, mu) &
                        std::isfinite(s[3]) & std::isfinite(s[4]) & std::isfinite(s[5]);
    if (!common) [[unlikely]] return kepler_rhs_checked(s, parameters, time, out);
    const Vector3 a = point_mass_acceleration(r, inverse_cube(r2), mu);
    out[0] = s[3];
    out[1] = s[4];
    out[2] = s[5];
    out[3] = a[0];
    out[4] = a[1];
    out[5] = a[2];
    return ok_status();
}

Status kepler_variational_rhs(std::span<const double, 6> s, std::span<const double, 1> parameters,
                              double time, std::span<double, 36> a, std::span<double, 6> mu_derivative) {
    double r2;
    if (const Check c = check(s, parameters, time, r2); !c.ok()) [[unlikely]] return c.error();
    const Vector3 position{s[0], s[1], s[2]};
    ORVEX_TRY(const PointMassGravity g, point_mass_gravity(position, RADIUS, parameters[0]));
    write_variational_matrix(a, g.gradient, Matrix3x3{});
    const double r = std::sqrt(r2);
    const double inv3 = 1.0 / (r * (r * r));
    mu_derivative[0] = 0.0;
    mu_derivative[1] = 0.0;
    mu_derivative[2] = 0.0;
    mu_derivative[3] = -s[0] * inv3;
    mu_derivative[4] = -s[1] * inv3;
    mu_derivative[5] = -s[2] * inv3;
    return check_variational_derivative_finite(DYNAMICS, a, mu_derivative);
}

}  // namespace orvex
