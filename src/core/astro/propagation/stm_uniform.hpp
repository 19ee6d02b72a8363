// The uniform form of the two-body transition matrix: one formula for every
// conic, every speed and every strength of gravity, evaluated in
// double-double dual numbers and rounded once (see stm.cpp for where it is
// used and why).
#pragma once

#include <array>

#include "core/double_double.hpp"
#include "core/error.hpp"
#include "core/linalg.hpp"

namespace orvex::detail {

// A transition matrix before its rounding, row by row.
using UnroundedMatrix = std::array<DoubleDouble, 36>;

// The matrix of the arc of `state` over dt (not zero) under mu (inputs
// valid, the state not exactly parabolic), from the anomaly difference
// `anomaly` that the propagation solved (dE on an ellipse, dH on a
// hyperbola, for the whole of dt; only a start: the root is refined here)
// and the semi-major axis `a` it was solved with. Overflow naming
// state_transition_matrix_lagrangian where an entry leaves the doubles or
// the root cannot be found among them.
Result<Matrix6x6> uniform_transition_matrix(const CartesianState& state, double dt, double mu, double anomaly,
                                            double a);

// The same matrix before it is rounded, over a time dt given to double-double
// precision: each entry within a few units of 2^-100 of its block's largest
// terms, for a caller whose own arithmetic cancels further (MIMA2's nearly
// singular systems, whose nodes are times of its own). Refused as the
// rounded matrix is.
Result<UnroundedMatrix> unrounded_transition_matrix(const CartesianState& state, const DoubleDouble& dt,
                                                    double mu, double anomaly, double a);

}  // namespace orvex::detail
