// The guards of the zero-order-hold models, over their right-hand-side
// functions of the shape (state, parameters, time, out). They stay here until
// the zero-order-hold models are model types; then `GuardedRhs<Model>` of
// guards.hpp replaces them.
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "core/dynamics/zoh.hpp"
#include "core/error.hpp"
#include "guards.hpp"

namespace orvex {

// A model right-hand side of the usual shape (state, parameters, time, out)
// over a parameter array that outlives the guard.
template <std::size_t N, std::size_t P,
          Status (*Rhs)(std::span<const double, N>, std::span<const double, P>, double, std::span<double, N>)>
struct ModelWithParameters {
    const std::array<double, P>* parameters;
    Status operator()(double t, const std::array<double, N>& y, std::array<double, N>& out) const {
        return Rhs(y, *parameters, t, out);
    }
};

template <std::size_t N, std::size_t P,
          Status (*Rhs)(std::span<const double, N>, std::span<const double, P>, double, std::span<double, N>),
          GuardTime Time = GuardTime::Forward>
using ModelGuard = CallableGuard<N, ModelWithParameters<N, P, Rhs>, Time>;

using ZohCr3bpGuard = ModelGuard<7, 6, zoh_cr3bp_dynamics>;
using ZohKeplerGuard = ModelGuard<7, 5, zoh_kepler_dynamics>;
using ZohEquinoctialGuard = ModelGuard<7, 5, zoh_equinoctial_dynamics>;
using ZohSolarSailGuard = ModelGuard<6, 3, zoh_solar_sail_dynamics>;
using ZohCr3bpBackwardGuard = ModelGuard<7, 6, zoh_cr3bp_dynamics, GuardTime::Reversed>;
using ZohKeplerBackwardGuard = ModelGuard<7, 5, zoh_kepler_dynamics, GuardTime::Reversed>;
using ZohEquinoctialBackwardGuard = ModelGuard<7, 5, zoh_equinoctial_dynamics, GuardTime::Reversed>;
using ZohSolarSailBackwardGuard = ModelGuard<6, 3, zoh_solar_sail_dynamics, GuardTime::Reversed>;

// The guards by model; each keeps a pointer to `parameters`, which must
// outlive it.
inline ZohCr3bpGuard zoh_cr3bp_rhs_checked(const std::array<double, 6>& parameters) {
    return {ZOH_CR3BP_DYNAMICS, {&parameters}};
}
inline ZohKeplerGuard zoh_kepler_rhs_checked(const std::array<double, 5>& parameters) {
    return {ZOH_KEPLER_DYNAMICS, {&parameters}};
}
inline ZohEquinoctialGuard zoh_equinoctial_rhs_checked(const std::array<double, 5>& parameters) {
    return {ZOH_EQUINOCTIAL_DYNAMICS, {&parameters}};
}
inline ZohSolarSailGuard zoh_solar_sail_rhs_checked(const std::array<double, 3>& parameters) {
    return {ZOH_SOLAR_SAIL_DYNAMICS, {&parameters}};
}
inline ZohCr3bpBackwardGuard zoh_cr3bp_rhs_backward(const std::array<double, 6>& parameters, double t_ref) {
    return {ZOH_CR3BP_DYNAMICS, {&parameters}, t_ref};
}
inline ZohKeplerBackwardGuard zoh_kepler_rhs_backward(const std::array<double, 5>& parameters, double t_ref) {
    return {ZOH_KEPLER_DYNAMICS, {&parameters}, t_ref};
}
inline ZohEquinoctialBackwardGuard zoh_equinoctial_rhs_backward(const std::array<double, 5>& parameters,
                                                                double t_ref) {
    return {ZOH_EQUINOCTIAL_DYNAMICS, {&parameters}, t_ref};
}
inline ZohSolarSailBackwardGuard zoh_solar_sail_rhs_backward(const std::array<double, 3>& parameters,
                                                             double t_ref) {
    return {ZOH_SOLAR_SAIL_DYNAMICS, {&parameters}, t_ref};
}

}  // namespace orvex
