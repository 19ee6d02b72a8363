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

Status kepler_dynamics_rhs(std::span<const double, 6> s, std::span<const double, 1> parameters, double time,
                           std::span<double, 6> out) {
    double r2;
    if (const Check c = check(s, parameters, time, r2); !c.ok()) [[unlikely]] return c.error();
    const double mu = parameters[0];
    const Vector3 r{s[0], s[1], s[2]};
    Vector3 a;
    if (point_mass_in_safe_range(r2, mu)) [[likely]] {
        a = point_mass_acceleration(r, inverse_cube(r2), mu);
    } else {
        ORVEX_TRY(const PointMassGravity g, point_mass_gravity(r, RADIUS, mu));
        a = g.acceleration;
    }
    return store_derivative<6>({s[3], s[4], s[5], a[0], a[1], a[2]}, out, DYNAMICS);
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
