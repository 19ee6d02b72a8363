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

// Everything but the distance test; returns the squared radius through r2.
Status validate(std::span<const double, 6> s, std::span<const double, 1> parameters, double time,
                double& r2) {
    ORVEX_CHECK(check_time_and_state(s, time));
    const double mu = parameters[0];
    if (!std::isfinite(mu)) return CoreError::non_finite("mu");
    if (mu <= 0.0) return CoreError::invalid("mu", "must be greater than zero");
    r2 = squared_length(s[0], s[1], s[2]);
    return check_squared_distance(r2, RADIUS);
}

}  // namespace

Status validate_kepler_dynamics(std::span<const double, 6> state, std::span<const double, 1> parameters,
                                double time) {
    double r2;
    return validate(state, parameters, time, r2);
}

Status kepler_dynamics_rhs(std::span<const double, 6> s, std::span<const double, 1> parameters, double time,
                           std::span<double, 6> out) {
    double r2;
    ORVEX_CHECK(validate(s, parameters, time, r2));
    const double mu = parameters[0];
    const Vector3 r{s[0], s[1], s[2]};
    Vector3 a;
    if (point_mass_in_safe_range(r2, mu)) [[likely]] {
        a = point_mass_acceleration(r, inverse_cube(r2), mu);
    } else {
        ORVEX_TRY(const PointMassGravity g, point_mass_gravity(r, RADIUS, mu));
        a = g.acceleration;
    }
    out[0] = s[3];
    out[1] = s[4];
    out[2] = s[5];
    out[3] = a[0];
    out[4] = a[1];
    out[5] = a[2];
    if (!finite_values<6>(out)) return CoreError::overflow(DYNAMICS);
    return ok_status();
}

Status kepler_variational_rhs(std::span<const double, 6> s, std::span<const double, 1> parameters,
                              double time, std::span<double, 36> a, std::span<double, 6> mu_derivative) {
    double r2;
    ORVEX_CHECK(validate(s, parameters, time, r2));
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
