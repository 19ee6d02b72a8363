// State-transition matrices of the two-body problem, d(final state)/d(initial
// state) for a fixed duration and mu, as row-major 6x6 matrices (row i: final
// component i; column j: initial component j).
//
//   Lagrangian: propagates and differentiates the Lagrange-coefficient
//               solution analytically, including the implicit derivative of
//               Kepler's equation.
//   Reynolds:   given both end states, Y(t) Y(0)^-1 with Y a fundamental
//               matrix of the variational equations.
#pragma once

#include "core/astro/own_units.hpp"
#include "core/error.hpp"
#include "core/linalg.hpp"

namespace orvex {

struct LagrangianStm {
    CartesianState final_state;
    Matrix6x6 stm;
};

// dt = 0 gives the input state and the identity, whatever the energy. An
// exactly parabolic state with dt != 0 fails with Invalid("state", ...).
Result<LagrangianStm> state_transition_matrix_lagrangian(const CartesianState& state, double dt,
                                                         double mu);

// The Reynolds matrix from the initial and the (caller-supplied) final state,
// computed in the arc's own units (matrix_units), its blocks that mix
// positions and velocities scaled back.
Result<Matrix6x6> state_transition_matrix_reynolds(const CartesianState& initial_state,
                                                   const CartesianState& final_state, double time,
                                                   double mu);

// The fundamental matrix of the two-body variational equations at (R, V),
// time t after the reference state (R0, V0).
Result<Matrix6x6> reynolds_fundamental_matrix(const Vector3& r0, const Vector3& v0, const Vector3& r,
                                              const Vector3& v, double t, double mu);

// Gauss-Jordan elimination with partial pivoting. A pivot of magnitude at most
// one machine epsilon (absolute, not scaled) fails with
// SingularGeometry("state_transition_matrix_reynolds"), whoever the caller is,
// for the reason SingularPivot.
Result<Matrix6x6> invert_matrix_6x6(Matrix6x6 matrix);

namespace detail {

// The refusal of a pivot by invert_matrix_6x6: to MIMA2's root search, a
// system without a solution where an arc has no length.
inline bool refused_pivot(const CoreError& error) { return error.reason() == Reason::SingularPivot; }

// The anomaly difference swept over dt and the semi-major axis, as the
// propagation in doubles solves them for the matrix's uniform form to refine
// (state_transition_matrix_lagrangian's start; inputs valid, dt not zero).
// NaN where that propagation fails.
struct AnomalyStart {
    double anomaly;
    double semi_major_axis;
};
AnomalyStart propagated_anomaly(const CartesianState& state, double dt, double mu);

}  // namespace detail

}  // namespace orvex
