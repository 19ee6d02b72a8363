// Maximum initial mass and acceleration of a low-thrust leg that replaces the
// two impulses of an impulsive transfer.
//
//   MIMA:  a closed form in the two impulses and the time of flight.
//   MIMA2: two constant-acceleration arcs, over [0, tau T] and [tau T, T],
//          whose combined effect on the state at T (Lagrangian state-transition
//          matrices of the unperturbed orbit, Simpson's rule over each arc)
//          equals that of the impulses; tau = (p / sqrt(p^2 + 1) + 1) / 2 is
//          searched so that both arcs need the same acceleration magnitude.
//
// Both return (maximum_mass, acceleration), with the mass
// 2 Tmax / (a (1 + exp(-a T / veff))). MIMA2 searches in units of the flight
// posed (see mima2 in mima.cpp), and returns a finite estimate or
// Overflow("mima2"), except the unbounded mass of two impulses that are
// exactly zero (an acceleration of exactly 0). An estimate that a rounding of
// the inputs would decide (over whole periods; far beyond what the impulses
// need, where a time one ulp longer moves it) is refused as MIMA2's singular
// geometry (see root_at).
#pragma once

#include "core/error.hpp"
#include "core/linalg.hpp"

namespace orvex {

struct MimaEstimate {
    double maximum_mass;
    double acceleration;
};

Result<MimaEstimate> mima(const Vector3& departure_delta_v, const Vector3& arrival_delta_v, double time,
                          double maximum_thrust, double effective_exhaust_velocity);

Result<MimaEstimate> mima2(const CartesianState& initial_state, const Vector3& departure_delta_v,
                           const Vector3& arrival_delta_v, double time, double maximum_thrust,
                           double effective_exhaust_velocity, double mu);

// A + k B, entry by entry (a product, then a sum).
Matrix6x6 add_scaled_matrix_6x6(const Matrix6x6& a, const Matrix6x6& b, double k);

}  // namespace orvex
