#include "cr3bp.hpp"

#include <cmath>

#include "model_checks.hpp"
#include "point_mass_gravity.hpp"
#include "primaries.hpp"
#include "variational_matrix.hpp"

namespace orvex {

using namespace dynamics_detail;

namespace {

using C = Cr3bpDynamics;
constexpr PrimaryContexts CONTEXTS{C::primary_one_context, C::primary_two_context};

ModelCheck check_point_at(double mu, std::span<const double, 6> s, double time, Primaries& p) noexcept {
    ORVEX_CHECKED(check_time_and_state(s, time));
    return locate_primaries(s, mu, CONTEXTS, p);
}

// d a2 / d mu of a2 = -mu r2 / |r2|^3 from r2's x component q1 and its
// squared distance, unchecked.
void primary_two_mu_terms(std::span<const double, 6> s, double mu, double q1, double d2sq, Vector3& out) noexcept {
    const Vector3 r2{q1, s[1], s[2]};
    const double inv3 = inverse_cube(d2sq);
    const double inv5 = inv3 / d2sq;
    for (std::size_t j = 0; j < 3; ++j) {
        const double delta = j == 0 ? 1.0 : 0.0;
        out[j] = -r2[j] * inv3 - mu * (delta * inv3 - 3.0 * r2[j] * q1 * inv5);
    }
}

// The squared distance to primary two as the mu derivative sums it.
double primary_two_mu_distance(std::span<const double, 6> s, double q1) noexcept {
    return s[2] * s[2] + (s[1] * s[1] + q1 * q1);
}

Status primary_two_mu_derivative(std::span<const double, 6> s, double mu, Vector3& out) {
    const char* context = CONTEXTS.two;
    const double q1 = (s[0] + mu) - 1.0;
    const double d2sq = primary_two_mu_distance(s, q1);
    ORVEX_CHECK(check_squared_distance(d2sq, context).status());
    primary_two_mu_terms(s, mu, q1, d2sq, out);
    if (!orvex::all_finite(out)) return CoreError::overflow(context);
    return ok_status();
}

// The Jacobians when both distances are in the safe range of point-mass
// gravity: the operations of the checked path without its tests, which
// cannot fail there (mu is in [0, 1] and every value stays below about
// 1e151), and without the accelerations it forms only to test them.
void jacobians_in_safe_range(const Primaries& p, double mu, std::span<const double, 6> s, std::span<double, 36> a,
                             std::span<double, 6> mu_derivative) noexcept {
    Matrix3x3 m;
    const PrimaryInversePowers powers = primary_position_gradient_in_safe_range(p, mu, m);
    write_variational_matrix(a, m, CORIOLIS_GRADIENT);
    Vector3 p1, p2;
    primary_one_mu_terms(p.r1, powers.inv3_1, powers.inv5_1, 1.0 - mu, p1);
    const double q1 = p.r2[0];
    primary_two_mu_terms(s, mu, q1, primary_two_mu_distance(s, q1), p2);
    for (std::size_t j = 0; j < 3; ++j) {
        mu_derivative[j] = 0.0;
        mu_derivative[3 + j] = p1[j] + p2[j];
    }
}

// The fully checked evaluation of a point: every test in order, the first
// failure reported.
Status rhs_checked(double mu, std::span<const double, 6> s, double time, std::span<double, 6> out) {
    Primaries p;
    if (const ModelCheck c = check_point_at(mu, s, time, p); !c.ok()) return c.error();
    Vector3 a1, a2;
    ORVEX_CHECK(primary_accelerations(p, mu, CONTEXTS, a1, a2));
    const double x = s[0], y = s[1], vx = s[3], vy = s[4];
    return store_derivative<6>({vx, vy, s[5], a2[0] + (a1[0] + (x + (vy + vy))), a2[1] + (a1[1] + (y - (vx + vx))),
                                a1[2] + a2[2]},
                               out, C::name);
}

}  // namespace

ModelCheck Cr3bpDynamics::check_constants(std::span<const double, 1> parameters) noexcept {
    return check_mass_ratio(parameters[0]);
}

ModelCheck Cr3bpDynamics::check(std::span<const double, 6> s, std::span<const double, 1> parameters,
                                double time) noexcept {
    ORVEX_CHECKED(check_time_and_state(s, time));
    ORVEX_CHECKED(check_mass_ratio(parameters[0]));
    Primaries p;
    return locate_primaries(s, parameters[0], CONTEXTS, p);
}

ModelCheck Cr3bpDynamics::check_point(const Constants& c, std::span<const double, 6> s, double time) noexcept {
    Primaries p;
    return check_point_at(c.mu, s, time, p);
}

// The common case is decided by one test: a finite time, both squared
// distances in the safe range of point-mass gravity (so the position is
// finite and off the primaries) and velocities that can be doubled. These
// imply every test of the point and a finite derivative, so the kernel then
// runs unchecked; it computes the same operations as the checked path, which
// takes every other case.
Status Cr3bpDynamics::rhs(const Constants& c, std::span<const double, 6> s, double time, std::span<double, 6> out) {
    const double mu = c.mu;
    const double x = s[0], y = s[1], z = s[2], vx = s[3], vy = s[4], vz = s[5];
    const double q = x + mu;
    const Vector3 r1{q, y, z}, r2{q - 1.0, y, z};
    const double d1sq = squared_length(r1[0], y, z), d2sq = squared_length(r2[0], y, z);
    const bool common = std::isfinite(time) & safe_squared_distance(d1sq) & safe_squared_distance(d2sq) &
                        (std::fabs(vx) <= SAFE_VELOCITY) & (std::fabs(vy) <= SAFE_VELOCITY) & std::isfinite(vz);
    if (!common) [[unlikely]] return rhs_checked(mu, s, time, out);
    const Vector3 a1 = point_mass_acceleration(r1, inverse_cube(d1sq), 1.0 - mu);
    const Vector3 a2 = point_mass_acceleration(r2, inverse_cube(d2sq), mu);
    out[0] = vx;
    out[1] = vy;
    out[2] = vz;
    out[3] = a2[0] + (a1[0] + (x + (vy + vy)));
    out[4] = a2[1] + (a1[1] + (y - (vx + vx)));
    out[5] = a1[2] + a2[2];
    return ok_status();
}

Status Cr3bpDynamics::jacobians(const Constants& c, std::span<const double, 6> s, double, std::span<double, 36> a,
                                std::span<double, 6> mu_derivative) {
    const double mu = c.mu;
    Primaries p;
    (void)locate_primaries(s, mu, CONTEXTS, p);  // the point passed its check in `rhs`
    if (safe_squared_distance(p.d1sq) & safe_squared_distance(p.d2sq)) [[likely]] {
        jacobians_in_safe_range(p, mu, s, a, mu_derivative);
        return ok_status();
    }
    Matrix3x3 m;
    ORVEX_CHECK(primary_position_gradient(p, mu, CONTEXTS, m));
    write_variational_matrix(a, m, CORIOLIS_GRADIENT);
    for (double& v : mu_derivative) v = 0.0;
    Vector3 p1, p2;
    ORVEX_CHECK(primary_one_mu_derivative(s, mu, CONTEXTS.one, p1));
    ORVEX_CHECK(primary_two_mu_derivative(s, mu, p2));
    for (std::size_t j = 0; j < 3; ++j) mu_derivative[3 + j] = p1[j] + p2[j];
    return check_variational_derivative_finite(name, a, mu_derivative);
}

Result<double> effective_potential(std::span<const double, 6> s, double mu) {
    const std::array<double, 1> parameters{mu};
    if (const ModelCheck c = C::check(s, parameters, 0.0); !c.ok()) [[unlikely]] return c.error();
    const double x = s[0], y = s[1], z = s[2];
    const double q = x + mu;
    const double q1 = q - 1.0;
    const double d1sq = (q * q + y * y) + z * z;
    ORVEX_CHECK(check_squared_distance(d1sq, CONTEXTS.one).status());
    const double d2sq = z * z + (y * y + q1 * q1);
    ORVEX_CHECK(check_squared_distance(d2sq, CONTEXTS.two).status());
    const double omega = ((x * x + y * y) * 0.5 + (1.0 - mu) / std::sqrt(d1sq)) + mu / std::sqrt(d2sq);
    if (!std::isfinite(omega)) return CoreError::overflow(C::name);
    return omega;
}

Result<double> jacobi_constant(std::span<const double, 6> s, double mu) {
    ORVEX_TRY(const double omega, effective_potential(s, mu));
    const double j = (omega + omega) - ((s[3] * s[3] + s[4] * s[4]) + s[5] * s[5]);
    if (!std::isfinite(j)) return CoreError::overflow(C::name);
    return j;
}

}  // namespace orvex
