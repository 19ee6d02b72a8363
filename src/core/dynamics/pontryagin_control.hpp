// The thrust that minimizes the Pontryagin Hamiltonian, and the minimized
// Hamiltonian itself, for the Cartesian and the modified-equinoctial system.
//
// The primer vector is the velocity costate (Cartesian) or B^T times the
// element costates (equinoctial, B the Gauss matrix); the thrust points
// against it. Time-optimal mode always thrusts fully; mass-optimal mode takes
// the throttle that minimizes the Hamiltonian with a logarithmic barrier
// epsilon log(u (1 - u)), a smooth form of the bang-bang rule.
#pragma once

#include "core/dynamics/pontryagin_parameters.hpp"
#include "core/dynamics/pontryagin_state_dynamics.hpp"
#include "core/error.hpp"

namespace orvex {

enum class PontryaginSystem : std::uint8_t { Cartesian, Equinoctial };

// The control for validated parameters and a state that passed the checks
// of checked_minimizing_control; only the primer norm is tested.
Result<PontryaginControl> cartesian_minimizing_control(const PontryaginState& state,
                                                       const PontryaginParameters& parameters);
Result<PontryaginControl> equinoctial_minimizing_control(const PontryaginState& state,
                                                         const PontryaginParameters& parameters);

// Mass, then the radius (Cartesian) or the semilatus rectum and the radial
// denominator (equinoctial), then the minimizing control, whose three parts
// must be finite.
Result<PontryaginControl> checked_minimizing_control(const PontryaginState& state,
                                                     const PontryaginParameters& parameters,
                                                     PontryaginSystem system);

// Control entries: parameter values, then state finiteness, then the checked
// control.
Result<PontryaginControl> cartesian_control_mass_optimal(const PontryaginState& state, const MassOptimalList& list);
Result<PontryaginControl> cartesian_control_time_optimal(const PontryaginState& state, const TimeOptimalList& list);
Result<PontryaginControl> equinoctial_control_mass_optimal(const PontryaginState& state,
                                                           const MassOptimalList& list);
Result<PontryaginControl> equinoctial_control_time_optimal(const PontryaginState& state,
                                                           const TimeOptimalList& list);

// The Hamiltonian at the minimizing control, for validated parameters:
// (lambda0 T / c) (u - epsilon log(u (1 - u))) + lambda . f in mass-optimal
// mode, T / c + lambda . f in time-optimal mode. A throttle of exactly 0 or 1
// in mass-optimal mode makes it infinite: Overflow.
Result<double> cartesian_hamiltonian(const PontryaginState& state, const PontryaginParameters& parameters);
Result<double> equinoctial_hamiltonian(const PontryaginState& state, const PontryaginParameters& parameters);

}  // namespace orvex
