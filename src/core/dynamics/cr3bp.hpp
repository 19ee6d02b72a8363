// The circular restricted three-body problem ("CR3BP dynamics") in the
// rotating frame: nondimensional units, unit angular velocity about +z,
// primary one (mass fraction 1 - mu) at (-mu, 0, 0), primary two (mu) at
// (1 - mu, 0, 0). Parameters [mu], mu in [0, 1] (both ends accepted).
//
// Same shape as the two-body model (see kepler.hpp).
#pragma once

#include <span>

#include "core/error.hpp"

namespace orvex {

Status validate_cr3bp_dynamics(std::span<const double, 6> state, std::span<const double, 1> parameters,
                               double time);

Status cr3bp_dynamics_rhs(std::span<const double, 6> state, std::span<const double, 1> parameters,
                          double time, std::span<double, 6> out);

// A = [[0, I], [(G1 + D) + G2, W]] (D centrifugal, W Coriolis); d f / d mu has
// the two primaries' terms, both positions moving with mu.
Status cr3bp_variational_rhs(std::span<const double, 6> state, std::span<const double, 1> parameters,
                             double time, std::span<double, 36> a, std::span<double, 6> mu_derivative);

// The positive effective potential
// Omega = (x^2 + y^2) / 2 + (1 - mu) / r1 + mu / r2 (the velocity must be
// finite although Omega does not use it).
Result<double> effective_potential(std::span<const double, 6> state, double mu);

// The Jacobi constant 2 Omega - |v|^2.
Result<double> jacobi_constant(std::span<const double, 6> state, double mu);

}  // namespace orvex
