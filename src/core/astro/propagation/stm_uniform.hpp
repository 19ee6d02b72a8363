// The uniform form of the two-body transition matrix: one formula for every
// conic, every speed and every strength of gravity, evaluated in
// double-double dual numbers and rounded once (see stm.cpp for where it is
// used and why).
#pragma once

#include "core/error.hpp"
#include "core/linalg.hpp"

namespace orvex::detail {

// The matrix of the arc of `state` over dt (not zero) under mu (inputs
// valid, the state not exactly parabolic), from the anomaly difference
// `anomaly` that the propagation solved (dE on an ellipse, dH on a
// hyperbola, for the whole of dt; only a start: the root is refined here)
// and the semi-major axis `a` it was solved with. Overflow naming
// state_transition_matrix_lagrangian where an entry leaves the doubles or
// the root cannot be found among them.
Result<Matrix6x6> uniform_transition_matrix(const CartesianState& state, double dt, double mu, double anomaly,
                                            double a);

}  // namespace orvex::detail
