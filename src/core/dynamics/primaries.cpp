#include "primaries.hpp"

#include <cmath>

#include "variational_matrix.hpp"

namespace orvex::dynamics_detail {

Status primary_accelerations_checked(const Primaries& p, double mu, const PrimaryContexts& contexts, Vector3& a1,
                                     Vector3& a2) {
    ORVEX_TRY(const PointMassGravity g1, point_mass_gravity(p.r1, contexts.one, 1.0 - mu));
    ORVEX_TRY(const PointMassGravity g2, point_mass_gravity(p.r2, contexts.two, mu));
    a1 = g1.acceleration;
    a2 = g2.acceleration;
    return ok_status();
}

Status primary_position_gradient(const Primaries& p, double mu, const PrimaryContexts& contexts,
                                 Matrix3x3& m) {
    ORVEX_TRY(const PointMassGravity g1, point_mass_gravity(p.r1, contexts.one, 1.0 - mu));
    ORVEX_TRY(const PointMassGravity g2, point_mass_gravity(p.r2, contexts.two, mu));
    for (std::size_t i = 0; i < 9; ++i) m[i] = (g1.gradient[i] + CENTRIFUGAL_GRADIENT[i]) + g2.gradient[i];
    return ok_status();
}

Status primary_one_mu_derivative(std::span<const double, 6> s, double mu, const char* context, Vector3& out) {
    const double q = s[0] + mu;
    const Vector3 r1{q, s[1], s[2]};
    const double d1sq = squared_length(q, s[1], s[2]);
    ORVEX_CHECK(check_squared_distance(d1sq, context).status());
    const double inv3 = inverse_cube(d1sq);
    const double inv5 = inv3 / d1sq;
    const double gm1 = 1.0 - mu;
    for (std::size_t j = 0; j < 3; ++j) {
        const double delta = j == 0 ? 1.0 : 0.0;
        out[j] = r1[j] * inv3 - gm1 * (delta * inv3 - 3.0 * r1[j] * q * inv5);
    }
    if (!all_finite(out)) return CoreError::overflow(context);
    return ok_status();
}

}  // namespace orvex::dynamics_detail
