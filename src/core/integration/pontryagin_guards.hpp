// The guarded right-hand sides of the four Pontryagin systems: the entry
// right-hand side of the system and mode (which checks time, state,
// parameters and control at every call) behind the common guard, so the
// first model error is kept and the solver stops.
#pragma once

#include <array>
#include <cstddef>

#include "core/dynamics/pontryagin_dynamics.hpp"
#include "guards.hpp"

namespace orvex {

template <std::size_t P>
using PontryaginRhs = Status (*)(const PontryaginState&, const std::array<double, P>&, PontryaginState&, double);

// The entry right-hand side over a parameter list that outlives the guard;
// the time is passed unchanged.
template <std::size_t P, PontryaginRhs<P> Rhs>
struct PontryaginModel {
    const std::array<double, P>* parameters;
    Status operator()(double t, const PontryaginState& y, PontryaginState& out) const {
        return Rhs(y, *parameters, out, t);
    }
};

template <std::size_t P, PontryaginRhs<P> Rhs>
using PontryaginGuard = CallableGuard<14, PontryaginModel<P, Rhs>>;

// One guard per system and mode, reporting a non-finite derivative under
// `system`; keeps a pointer to `parameters`.
template <std::size_t P, PontryaginRhs<P> Rhs>
PontryaginGuard<P, Rhs> pontryagin_rhs_checked(const char* system, const std::array<double, P>& parameters) {
    return {system, {&parameters}};
}

}  // namespace orvex
