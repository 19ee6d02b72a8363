/*
 * Slow paths for the two-primary gravity of the rotating models, each evaluation going through
 * point_mass_gravity with primary one first. ORVEX_TRY returns the first failure. The
 * accelerations and the gradient are written only after both primaries pass, while the mu
 * derivative writes out before its final finite test.
 */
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
    // Adding the centrifugal diag(1, 1, 0) to G1 before G2 follows the grouping of
    // primary_position_gradient_in_safe_range.
    for (std::size_t i = 0; i < 9; ++i) m[i] = (g1.gradient[i] + CENTRIFUGAL_GRADIENT[i]) + g2.gradient[i];
    return ok_status();
}

Status primary_one_mu_derivative(std::span<const double, 6> s, double mu, const char* context, Vector3& out) {
    // q is the x offset from primary one at (-mu, 0, 0). The squared distance is tested before
    // inverse_cube uses it.
    const double q = s[0] + mu;
    const Vector3 r1{q, s[1], s[2]};
    const double d1sq = squared_length(q, s[1], s[2]);
    ORVEX_CHECK(check_squared_distance(d1sq, context).status());
    const double inv3 = inverse_cube(d1sq);
    primary_one_mu_terms(r1, inv3, inv3 / d1sq, 1.0 - mu, out);
    // primary_one_mu_terms is unchecked, so a very small distance can give non-finite terms,
    // reported here as Overflow with those values left in out.
    if (!all_finite(out)) return CoreError::overflow(context);
    return ok_status();
}

}  // namespace orvex::dynamics_detail
