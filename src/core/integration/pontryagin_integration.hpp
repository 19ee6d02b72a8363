// Numerical integration of the four Pontryagin state/costate systems
// (Cartesian or modified-equinoctial, mass- or time-optimal) between two
// times, in either direction, on the DOP853 solver: what indirect shooting
// runs in its inner loop.
//
// Each driver checks, in this order, the request's times, state and
// parameters for finiteness, the options, and the system at the initial
// state (parameter values, mass, geometry, a defined minimizing control);
// answers a zero-length interval with the initial state; and otherwise
// integrates with a right-hand side that keeps the first model error, which
// wins over whatever the solver then reports.
#pragma once

#include <cstddef>
#include <tuple>

#include "core/dynamics/pontryagin_dynamics.hpp"
#include "core/error.hpp"
#include "options.hpp"
#include "requests.hpp"

namespace orvex {

// 14 state and costate values; 5 parameters (mass-optimal) or 3 (time-optimal).
template <std::size_t P>
using PontryaginRequest = PropagationRequest<14, P>;
using PontryaginMassRequest = PontryaginRequest<5>;
using PontryaginTimeRequest = PontryaginRequest<3>;
using PontryaginOutcome = IntegrationOutcome<PontryaginState>;

// One routine for the four systems and modes (the parameter list of the
// mode: MassOptimalList or TimeOptimalList), instantiated for each.
template <PontryaginSystem System, class List>
Result<PontryaginOutcome> integrate_pontryagin(const PontryaginRequest<std::tuple_size_v<List>>& request,
                                               const IntegrationOptions& options);

inline constexpr auto integrate_pontryagin_cartesian_mass =
    integrate_pontryagin<PontryaginSystem::Cartesian, MassOptimalList>;
inline constexpr auto integrate_pontryagin_cartesian_time =
    integrate_pontryagin<PontryaginSystem::Cartesian, TimeOptimalList>;
inline constexpr auto integrate_pontryagin_equinoctial_mass =
    integrate_pontryagin<PontryaginSystem::Equinoctial, MassOptimalList>;
inline constexpr auto integrate_pontryagin_equinoctial_time =
    integrate_pontryagin<PontryaginSystem::Equinoctial, TimeOptimalList>;

}  // namespace orvex
