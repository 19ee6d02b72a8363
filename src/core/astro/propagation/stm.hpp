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

// The Reynolds matrix from the initial and the (caller-supplied) final state;
// in units far from the arc's own (detail::eliminates_as_given) it is
// computed in those, its blocks that mix positions and velocities scaled back.
Result<Matrix6x6> state_transition_matrix_reynolds(const CartesianState& initial_state,
                                                   const CartesianState& final_state, double time,
                                                   double mu);

// The fundamental matrix of the two-body variational equations at (R, V),
// time t after the reference state (R0, V0).
Result<Matrix6x6> reynolds_fundamental_matrix(const Vector3& r0, const Vector3& v0, const Vector3& r,
                                              const Vector3& v, double t, double mu);

// Gauss-Jordan elimination with partial pivoting. A pivot of magnitude at most
// one machine epsilon (absolute, not scaled) fails with
// SingularGeometry("state_transition_matrix_reynolds"), whoever the caller is.
Result<Matrix6x6> invert_matrix_6x6(Matrix6x6 matrix);

namespace detail {

// The matrices of a two-body arc that get inverted (fundamental matrices,
// transition matrices, the MIMA2 system) have rows of positions and rows of
// velocities, whose scales differ by the arc's own unit of time in the
// caller's units. The elimination pivots on raw magnitudes and refuses pivots
// at or below an absolute epsilon. Within a ratio of 2^ROW_SCALE_REACH (every
// usual unit system: canonical units, astronomical units and days, SI and
// kilometres for orbits out to about 100 au) it is as accurate as in the
// arc's own units, and is kept as it is: a small row's true entry loses its
// pivot to a rounding error of a large row only below 2^-20 of its row's
// scale. Beyond that ratio, and where the caller's units made every entry so
// small that a pivot was refused, the problem is solved in its own units.
inline constexpr int ROW_SCALE_REACH = 32;

// Whether the elimination is first tried in the caller's units.
inline bool eliminates_as_given(const OwnUnits& own) {
    return own.native() && std::abs(own.time) <= ROW_SCALE_REACH;
}

// The refusal of a pivot by invert_matrix_6x6.
inline bool refused_pivot(const CoreError& error) {
    return error == CoreError::singular_geometry("state_transition_matrix_reynolds");
}

// A transition matrix formed in `units` in the caller's units: the blocks
// that mix positions and velocities carry a time (position by velocity) and
// its inverse; the diagonal blocks have no dimension.
inline Matrix6x6 transition_matrix_out(const OwnUnits& units, Matrix6x6 phi) {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            phi[6 * i + j + 3] = units.time_out(phi[6 * i + j + 3]);
            phi[6 * (i + 3) + j] = units.out(phi[6 * (i + 3) + j], 0, -1);
        }
    }
    return phi;
}

// The own units of an arc that starts at (x, y, z): only the binary order of
// the radius matters, taken without squaring (which could leave the doubles).
inline OwnUnits own_units_at(double x, double y, double z, double mu) {
    return own_units(std::hypot(x, y, z), mu);
}

}  // namespace detail

}  // namespace orvex
