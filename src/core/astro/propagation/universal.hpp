// Two-body propagation with the universal variable: one bracketed Newton
// iteration on the universal form of Kepler's equation serves every conic,
// including the exact parabola that the Lagrange-coefficient propagator hands
// over.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "core/astro/own_units.hpp"
#include "core/batch.hpp"
#include "core/error.hpp"
#include "core/linalg.hpp"

namespace orvex {

// Propagates `state` over `dt` (negative: backwards) under `mu`. dt = 0 runs
// the full validation and returns the state unchanged. On an ellipse whole
// revolutions are dropped first, so any span ends on the orbit. A problem
// posed in units far from its own (an extreme mu, radius or speed), or with
// a radius below 2^-8, is solved in its own units, exactly scaled, and
// brought back.
Result<CartesianState> propagate_universal(const CartesianState& state, double dt, double mu);

// The Lagrange coefficients of a universal propagation, with respect to the
// initial state and duration given: R = f R0 + g V0, V = f_dot R0 + g_dot V0;
// chi is the universal anomaly swept over dt (after whole revolutions of an
// ellipse are dropped) and r the final radius.
struct UniversalCoefficients {
    double chi;
    double f;
    double g;
    double f_dot;
    double g_dot;
    double r;
};

// propagate_universal, also giving its coefficients (bit for bit the same
// final state), with respect to the caller's state and duration; they are
// the transition matrix's (see the form below).
Result<CartesianState> propagate_universal_with_coefficients(const CartesianState& state, double dt, double mu,
                                                             UniversalCoefficients& coefficients);

namespace detail {

// propagate_universal_with_coefficients for an arc whose entry decided its
// units already: `units` are its propagation_units (of this state, the root
// of its squared norm, and mu). The coefficients are formed at the roots the
// transition matrix has always been formed at, which can lie a few ulps
// from the one the final state is taken at; `matrix_state`, when given,
// receives the final state there.
Result<CartesianState> propagate_universal_with_coefficients(const CartesianState& state, double dt, double mu,
                                                             const OwnUnits& units,
                                                             UniversalCoefficients& coefficients,
                                                             CartesianState* matrix_state = nullptr);

// A transition matrix with, entry by entry, the sum of the magnitudes of
// the terms that formed it: each entry is good to a few roundings of that
// sum.
struct FormedMatrix {
    Matrix6x6 phi;
    Matrix6x6 terms;
};

// Whether a block of the matrix is a difference of terms so much larger than
// its largest entry (more than `limit` times) that its digits are lost.
bool digits_lost(const FormedMatrix& m, double limit);

// The transition matrix of a hyperbolic arc flown in through its periapsis
// and out again, differentiated through its final state in the orbit's
// regularized coordinates, in the units given: in doubles, with its terms,
// and where those stay within `extended_limit` times each block, formed
// again in double-double arithmetic and rounded once (none where its
// anomaly does not settle there). None for any other arc, or where the
// forms leave the doubles.
struct RegularizedMatrix {
    FormedMatrix doubles;
    std::optional<Matrix6x6> extended;
};
std::optional<RegularizedMatrix> regularized_matrix(const CartesianState& state, double dt, double mu,
                                                    double extended_limit);

}  // namespace detail

// The batch form: replaces states[i] by its state propagated over dts[i]
// under mu, for i in [begin, end), or records the case's error at index i.
// Cases run a few at a time, side by side, for throughput; every value and
// error is bit for bit what propagate_universal gives.
void propagate_universal_in_place(std::span<CartesianState> states, std::span<const double> dts, std::size_t begin,
                                  std::size_t end, double mu, FirstError& errors);

}  // namespace orvex
