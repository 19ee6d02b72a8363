// The two-body model ("Kepler dynamics"): r'' = -mu r / |r|^3 over a Cartesian
// state (x, y, z, vx, vy, vz), with parameters [mu] in any consistent units.
//
// The uncontrolled models (two-body, CR3BP, bicircular) share one shape, with
// arguments always in the order (state, parameters, time, outputs...): a
// validation function; a right-hand side that validates and then writes
// (vx, vy, vz, ax, ay, az); and a variational function that writes the state
// Jacobian A (row-major, A[6i+j] = d f_i / d x_j) and the derivatives with
// respect to the parameters. All are allocation-free on success; a failed
// validation leaves the outputs untouched. Here the time is only checked for
// finiteness (the model is autonomous).
#pragma once

#include <span>

#include "core/error.hpp"

namespace orvex {

Status validate_kepler_dynamics(std::span<const double, 6> state, std::span<const double, 1> parameters,
                                double time);

// A non-finite output (the values are left in `out`) is Overflow("Kepler dynamics").
Status kepler_dynamics_rhs(std::span<const double, 6> state, std::span<const double, 1> parameters,
                           double time, std::span<double, 6> out);

// A = [[0, I], [G, 0]] with G the point-mass gradient; d f / d mu =
// (0, 0, 0, -r / |r|^3).
Status kepler_variational_rhs(std::span<const double, 6> state, std::span<const double, 1> parameters,
                              double time, std::span<double, 36> a, std::span<double, 6> mu_derivative);

}  // namespace orvex
