// The 14-component state/costate right-hand sides of the Pontryagin systems:
// the state moves under the minimizing control, the costates by
// lambda' = -J^T lambda with J the exact 7 x 7 state Jacobian at fixed
// control (one Dual<7> evaluation of the state dynamics).
//
// The entry right-hand sides take the flat parameter list of their mode and
// a time, like every model right-hand side: they check time, state,
// parameters and control, then evaluate; the output is written only when
// the checks pass. The systems are autonomous: the time must only be finite.
#pragma once

#include "core/dynamics/pontryagin_control.hpp"

namespace orvex {

// The names under which integrations of the four systems report failures.
inline constexpr const char* CARTESIAN_MASS_OPTIMAL_DYNAMICS = "Cartesian mass-optimal Pontryagin dynamics";
inline constexpr const char* CARTESIAN_TIME_OPTIMAL_DYNAMICS = "Cartesian time-optimal Pontryagin dynamics";
inline constexpr const char* EQUINOCTIAL_MASS_OPTIMAL_DYNAMICS = "equinoctial mass-optimal Pontryagin dynamics";
inline constexpr const char* EQUINOCTIAL_TIME_OPTIMAL_DYNAMICS = "equinoctial time-optimal Pontryagin dynamics";

// The system for validated parameters and a checked state; fails with the
// minimizing control's error or Overflow when a derivative is not finite.
Status pontryagin_cartesian_dynamics(const PontryaginState& state, const PontryaginParameters& parameters,
                                     PontryaginState& out);
Status pontryagin_equinoctial_dynamics(const PontryaginState& state, const PontryaginParameters& parameters,
                                       PontryaginState& out);

// "time", then "state", each NonFinite.
Status validate_pontryagin_time_state(double time, const PontryaginState& state);
// Overflow(system) when any derivative is not finite.
Status check_pontryagin_derivative_finite(const PontryaginState& out, const char* system);

Status check_cartesian_rhs_mass_optimal(const PontryaginState& state, const MassOptimalList& list, double time);
Status cartesian_rhs_mass_optimal(const PontryaginState& state, const MassOptimalList& list, PontryaginState& out,
                                  double time);
Status check_cartesian_rhs_time_optimal(const PontryaginState& state, const TimeOptimalList& list, double time);
Status cartesian_rhs_time_optimal(const PontryaginState& state, const TimeOptimalList& list, PontryaginState& out,
                                  double time);
Status check_equinoctial_rhs_mass_optimal(const PontryaginState& state, const MassOptimalList& list, double time);
Status equinoctial_rhs_mass_optimal(const PontryaginState& state, const MassOptimalList& list, PontryaginState& out,
                                    double time);
Status check_equinoctial_rhs_time_optimal(const PontryaginState& state, const TimeOptimalList& list, double time);
Status equinoctial_rhs_time_optimal(const PontryaginState& state, const TimeOptimalList& list, PontryaginState& out,
                                    double time);

}  // namespace orvex
