// The thrust that minimizes the Pontryagin Hamiltonian, and the minimized
// Hamiltonian itself, for the Cartesian and the modified-equinoctial system.
//
// The primer vector is the velocity costate (Cartesian) or B^T times the
// element costates (equinoctial, B the Gauss matrix); the thrust points
// against it. Time-optimal mode always thrusts fully; mass-optimal mode takes
// the throttle that minimizes the Hamiltonian with a logarithmic barrier
// epsilon log(u (1 - u)), a smooth form of the bang-bang rule.
#pragma once

#include <cstdint>
#include <span>

#include "core/dynamics/pontryagin_parameters.hpp"
#include "core/dynamics/pontryagin_state_dynamics.hpp"
#include "core/error.hpp"
#include "model_checks.hpp"

namespace orvex {

enum class PontryaginSystem : std::uint8_t { Cartesian, Equinoctial };

using PontryaginPoint = std::span<const double, 14>;

// For validated parameters and a finite state: the mass, then the radius
// (Cartesian) or the semilatus rectum and the radial denominator
// (equinoctial), then the primer norm; the control is written to `control`
// and must then be finite in its three parts.
template <PontryaginSystem System>
ModelCheck checked_minimizing_control(PontryaginPoint state, const PontryaginParameters& parameters,
                                      PontryaginControl& control);

// The Hamiltonian at the minimizing control `control` of `state`:
// (lambda0 T / c) (u - epsilon log(u (1 - u))) + lambda . f in mass-optimal
// mode, T / c + lambda . f in time-optimal mode. A throttle of exactly 0 or 1
// in mass-optimal mode makes it infinite: Overflow.
template <PontryaginSystem System>
Result<double> minimized_hamiltonian(PontryaginPoint state, const PontryaginParameters& parameters,
                                     const PontryaginControl& control);

}  // namespace orvex
