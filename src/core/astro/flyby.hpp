// Closed-form gravity-assist tools at one planet. Velocities relative to the
// planet are hyperbolic excess velocities; units are any consistent set.
//
//   flyby_delta_v               powered flyby: the smallest impulse that takes
//                               v_in to v_out when the periapsis may not go
//                               below a safe radius
//   flyby_constraints           (eq, ineq) of an unpowered flyby: equal speeds,
//                               and a turn within the largest unpowered turn
//   flyby_constraints_jacobian  their 2 x 6 Jacobian in (v_in, v_out)
//   flyby_outgoing_velocity     an inertial velocity mapped through an
//                               unpowered flyby of given periapsis and plane
#pragma once

#include <array>

#include "core/error.hpp"
#include "core/linalg.hpp"

namespace orvex {

// (eq, ineq): eq = |v_in|^2 - |v_out|^2, ineq = cos(delta_max) - cos(alpha).
using FlybyConstraints = std::array<double, 2>;
// Row-major: row 0 d(eq), row 1 d(ineq); columns v_in x, y, z, v_out x, y, z.
using FlybyJacobian = std::array<double, 12>;

Result<double> flyby_delta_v(const Vector3& incoming, const Vector3& outgoing, double mu,
                             double safe_radius);
Result<FlybyConstraints> flyby_constraints(const Vector3& incoming, const Vector3& outgoing, double mu,
                                           double safe_radius);
Result<FlybyJacobian> flyby_constraints_jacobian(const Vector3& incoming, const Vector3& outgoing,
                                                 double mu, double safe_radius);
Result<Vector3> flyby_outgoing_velocity(const Vector3& incoming, const Vector3& planet_velocity,
                                        double periapsis_radius, double beta, double mu);

}  // namespace orvex
