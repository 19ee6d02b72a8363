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

#include <type_traits>

#include "core/dynamics/pontryagin_control.hpp"

namespace orvex {

// The names under which integrations of the four systems report failures.
inline constexpr const char* CARTESIAN_MASS_OPTIMAL_DYNAMICS = "Cartesian mass-optimal Pontryagin dynamics";
inline constexpr const char* CARTESIAN_TIME_OPTIMAL_DYNAMICS = "Cartesian time-optimal Pontryagin dynamics";
inline constexpr const char* EQUINOCTIAL_MASS_OPTIMAL_DYNAMICS = "equinoctial mass-optimal Pontryagin dynamics";
inline constexpr const char* EQUINOCTIAL_TIME_OPTIMAL_DYNAMICS = "equinoctial time-optimal Pontryagin dynamics";
// The name of a system over the parameter list of a mode.
template <PontryaginSystem System, class List>
inline constexpr const char* PONTRYAGIN_DYNAMICS =
    System == PontryaginSystem::Cartesian
        ? (std::is_same_v<List, MassOptimalList> ? CARTESIAN_MASS_OPTIMAL_DYNAMICS : CARTESIAN_TIME_OPTIMAL_DYNAMICS)
        : (std::is_same_v<List, MassOptimalList> ? EQUINOCTIAL_MASS_OPTIMAL_DYNAMICS : EQUINOCTIAL_TIME_OPTIMAL_DYNAMICS);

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

// The entry right-hand side of a system over the flat parameter list of a
// mode (MassOptimalList or TimeOptimalList), and its checks alone (which
// compute the minimizing control); one routine for the four systems and
// modes, instantiated for each.
template <PontryaginSystem System, class List>
Status pontryagin_entry_check(const PontryaginState& state, const List& list, double time);
template <PontryaginSystem System, class List>
Status pontryagin_entry_rhs(const PontryaginState& state, const List& list, PontryaginState& out, double time);

inline constexpr auto check_cartesian_rhs_mass_optimal =
    pontryagin_entry_check<PontryaginSystem::Cartesian, MassOptimalList>;
inline constexpr auto cartesian_rhs_mass_optimal = pontryagin_entry_rhs<PontryaginSystem::Cartesian, MassOptimalList>;
inline constexpr auto check_cartesian_rhs_time_optimal =
    pontryagin_entry_check<PontryaginSystem::Cartesian, TimeOptimalList>;
inline constexpr auto cartesian_rhs_time_optimal = pontryagin_entry_rhs<PontryaginSystem::Cartesian, TimeOptimalList>;
inline constexpr auto check_equinoctial_rhs_mass_optimal =
    pontryagin_entry_check<PontryaginSystem::Equinoctial, MassOptimalList>;
inline constexpr auto equinoctial_rhs_mass_optimal =
    pontryagin_entry_rhs<PontryaginSystem::Equinoctial, MassOptimalList>;
inline constexpr auto check_equinoctial_rhs_time_optimal =
    pontryagin_entry_check<PontryaginSystem::Equinoctial, TimeOptimalList>;
inline constexpr auto equinoctial_rhs_time_optimal =
    pontryagin_entry_rhs<PontryaginSystem::Equinoctial, TimeOptimalList>;

}  // namespace orvex
