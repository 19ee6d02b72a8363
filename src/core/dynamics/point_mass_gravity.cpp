/*
 * Builds the checked point-mass result: a zero or non-finite squared distance fails first, then
 * the unchecked kernels run, and any non-finite output is Overflow(context).
 */
#include "point_mass_gravity.hpp"

#include "model_checks.hpp"

namespace orvex {

Result<PointMassGravity> point_mass_gravity(const Vector3& r, const char* context, double gm) {
    using namespace dynamics_detail;
    const double r2 = squared_length(r[0], r[1], r[2]);
    ORVEX_CHECK(check_squared_distance(r2, context).status());
    const double inv3 = inverse_cube(r2);
    const double inv5 = inv3 / r2;
    PointMassGravity out;
    out.acceleration = point_mass_acceleration(r, inv3, gm);
    point_mass_gradient(r, inv3, inv5, gm, out.gradient);
    // A tiny nonzero r2 can still make inv3 or inv5 infinite.
    if (!all_finite(out.acceleration) || !all_finite(out.gradient)) return CoreError::overflow(context);
    return out;
}

}  // namespace orvex
