// Gravity assists at one planet in closed form, as a trajectory optimiser
// models them: an instantaneous turn of the hyperbolic excess velocity (the
// velocity relative to the planet), in any consistent units.
#pragma once

#include <array>

#include "core/error.hpp"
#include "core/linalg.hpp"

namespace orvex {

// (eq, ineq): eq = |v_in|^2 - |v_out|^2, ineq = cos(delta_max) - cos(alpha).
using FlybyConstraints = std::array<double, 2>;
// Row-major: row 0 d(eq), row 1 d(ineq); columns v_in x, y, z, v_out x, y, z.
using FlybyJacobian = std::array<double, 12>;

// Powered flyby: the smallest impulse that takes v_in to v_out when the
// periapsis may not go below safe_radius.
Result<double> flyby_delta_v(const Vector3& incoming, const Vector3& outgoing, double mu,
                             double safe_radius);
// Unpowered flyby: equal speeds, and a turn within the largest unpowered turn.
Result<FlybyConstraints> flyby_constraints(const Vector3& incoming, const Vector3& outgoing, double mu,
                                           double safe_radius);
// The 2 x 6 Jacobian of flyby_constraints in (v_in, v_out).
Result<FlybyJacobian> flyby_constraints_jacobian(const Vector3& incoming, const Vector3& outgoing,
                                                 double mu, double safe_radius);
// An inertial velocity mapped through an unpowered flyby of the given
// periapsis radius and plane angle beta.
Result<Vector3> flyby_outgoing_velocity(const Vector3& incoming, const Vector3& planet_velocity,
                                        double periapsis_radius, double beta, double mu);

}  // namespace orvex
