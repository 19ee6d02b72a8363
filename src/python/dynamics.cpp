#include "registry.hpp"

#include "bind/entry.hpp"

namespace orvex::py {

namespace {

constexpr FnSpec kepler_rhs_spec{
    "kepler_rhs",
    "kepler_rhs(state, mu)\n"
    "--\n"
    "\n"
    "Evaluate two-body Cartesian dynamics.",
    nullptr};

constexpr FnSpec kepler_rhs_batch_spec{
    "kepler_rhs_batch",
    "kepler_rhs_batch(states, mu, workers=0)\n"
    "--\n"
    "\n"
    "Batch-evaluate two-body Cartesian dynamics.",
    nullptr};

constexpr FnSpec cr3bp_rhs_spec{
    "cr3bp_rhs",
    "cr3bp_rhs(state, mu)\n"
    "--\n"
    "\n"
    "Evaluate circular restricted three-body dynamics in the synodic frame.",
    nullptr};

constexpr FnSpec cr3bp_rhs_batch_spec{
    "cr3bp_rhs_batch",
    "cr3bp_rhs_batch(states, mu, workers=0)\n"
    "--\n"
    "\n"
    "Batch-evaluate CR3BP dynamics.",
    nullptr};

constexpr FnSpec bcp_rhs_spec{
    "bcp_rhs",
    "bcp_rhs(time, state, mu, mu_sun, rho_sun, omega_sun)\n"
    "--\n"
    "\n"
    "Evaluate bicircular dynamics in the Earth–Moon synodic frame.",
    nullptr};

constexpr FnSpec bcp_rhs_batch_spec{
    "bcp_rhs_batch",
    "bcp_rhs_batch(times, states, mu, mu_sun, rho_sun, omega_sun, workers=0)\n"
    "--\n"
    "\n"
    "Batch-evaluate bicircular dynamics.",
    nullptr};

constexpr FnSpec cr3bp_effective_potential_spec{
    "cr3bp_effective_potential",
    "cr3bp_effective_potential(state, mu)\n"
    "--\n"
    "\n"
    "Evaluate the positive CR3BP effective potential.",
    nullptr};

constexpr FnSpec cr3bp_effective_potential_batch_spec{
    "cr3bp_effective_potential_batch",
    "cr3bp_effective_potential_batch(states, mu, workers=0)\n"
    "--\n"
    "\n"
    "Batch-evaluate the CR3BP effective potential.",
    nullptr};

constexpr FnSpec cr3bp_jacobi_constant_spec{
    "cr3bp_jacobi_constant",
    "cr3bp_jacobi_constant(state, mu)\n"
    "--\n"
    "\n"
    "Evaluate the CR3BP Jacobi constant.",
    nullptr};

constexpr FnSpec cr3bp_jacobi_constant_batch_spec{
    "cr3bp_jacobi_constant_batch",
    "cr3bp_jacobi_constant_batch(states, mu, workers=0)\n"
    "--\n"
    "\n"
    "Batch-evaluate the CR3BP Jacobi constant.",
    nullptr};

constexpr FnSpec zoh_kepler_rhs_spec{
    "zoh_kepler_rhs",
    "zoh_kepler_rhs(state, thrust, direction, mass_flow_coefficient)\n"
    "--\n"
    "\n"
    "Evaluate normalized seven-state low-thrust Kepler dynamics.",
    nullptr};

constexpr FnSpec zoh_kepler_rhs_batch_spec{
    "zoh_kepler_rhs_batch",
    "zoh_kepler_rhs_batch(states, thrust, direction, mass_flow_coefficient, workers=0)\n"
    "--\n"
    "\n"
    "Batch-evaluate normalized low-thrust Kepler dynamics.",
    nullptr};

constexpr FnSpec zoh_cr3bp_rhs_spec{
    "zoh_cr3bp_rhs",
    "zoh_cr3bp_rhs(state, thrust, direction, mass_flow_coefficient, mu)\n"
    "--\n"
    "\n"
    "Evaluate seven-state low-thrust CR3BP dynamics.",
    nullptr};

constexpr FnSpec zoh_cr3bp_rhs_batch_spec{
    "zoh_cr3bp_rhs_batch",
    "zoh_cr3bp_rhs_batch(states, thrust, direction, mass_flow_coefficient, mu, workers=0)\n"
    "--\n"
    "\n"
    "Batch-evaluate low-thrust CR3BP dynamics.",
    nullptr};

constexpr FnSpec zoh_equinoctial_rhs_spec{
    "zoh_equinoctial_rhs",
    "zoh_equinoctial_rhs(state, thrust, rtn_direction, mass_flow_coefficient)\n"
    "--\n"
    "\n"
    "Evaluate normalized modified-equinoctial low-thrust dynamics.",
    nullptr};

constexpr FnSpec zoh_equinoctial_rhs_batch_spec{
    "zoh_equinoctial_rhs_batch",
    "zoh_equinoctial_rhs_batch(states, thrust, rtn_direction, mass_flow_coefficient, workers=0)\n"
    "--\n"
    "\n"
    "Batch-evaluate modified-equinoctial low-thrust dynamics.",
    nullptr};

constexpr FnSpec zoh_solar_sail_rhs_spec{
    "zoh_solar_sail_rhs",
    "zoh_solar_sail_rhs(state, alpha, beta, lightness)\n"
    "--\n"
    "\n"
    "Evaluate normalized ideal solar-sail dynamics.",
    nullptr};

constexpr FnSpec zoh_solar_sail_rhs_batch_spec{
    "zoh_solar_sail_rhs_batch",
    "zoh_solar_sail_rhs_batch(states, alpha, beta, lightness, workers=0)\n"
    "--\n"
    "\n"
    "Batch-evaluate ideal solar-sail dynamics.",
    nullptr};

constexpr FnSpec pontryagin_cartesian_rhs_spec{
    "pontryagin_cartesian_rhs",
    "pontryagin_cartesian_rhs(state, optimality, parameters)\n"
    "--\n"
    "\n"
    "Evaluate Cartesian Pontryagin state/costate dynamics.\n"
    "\n"
    "State order is `[x,y,z,vx,vy,vz,m,lx,ly,lz,lvx,lvy,lvz,lm]`.\n"
    "Mass-optimal parameters are `[mu, thrust, exhaust_velocity, barrier,\n"
    "lambda0]`; time-optimal parameters are `[mu, thrust, exhaust_velocity]`.",
    nullptr};

constexpr FnSpec pontryagin_cartesian_rhs_batch_spec{
    "pontryagin_cartesian_rhs_batch",
    "pontryagin_cartesian_rhs_batch(states, optimality, parameters, workers=0)\n"
    "--\n"
    "\n"
    "Batch-evaluate Cartesian Pontryagin dynamics.",
    nullptr};

constexpr FnSpec pontryagin_equinoctial_rhs_spec{
    "pontryagin_equinoctial_rhs",
    "pontryagin_equinoctial_rhs(state, optimality, parameters)\n"
    "--\n"
    "\n"
    "Evaluate modified-equinoctial Pontryagin state/costate dynamics.\n"
    "\n"
    "State order is `[p,f,g,h,k,L,m,lp,lf,lg,lh,lk,lL,lm]`. Parameter\n"
    "order follows [`pontryagin_cartesian_rhs`].",
    nullptr};

constexpr FnSpec pontryagin_equinoctial_rhs_batch_spec{
    "pontryagin_equinoctial_rhs_batch",
    "pontryagin_equinoctial_rhs_batch(states, optimality, parameters, workers=0)\n"
    "--\n"
    "\n"
    "Batch-evaluate modified-equinoctial Pontryagin dynamics.",
    nullptr};

constexpr FnSpec pontryagin_cartesian_control_spec{
    "pontryagin_cartesian_control",
    "pontryagin_cartesian_control(state, optimality, parameters)\n"
    "--\n"
    "\n"
    "Return `(throttle, direction, switching_function)` for Cartesian\n"
    "Pontryagin dynamics.",
    nullptr};

constexpr FnSpec pontryagin_cartesian_control_batch_spec{
    "pontryagin_cartesian_control_batch",
    "pontryagin_cartesian_control_batch(states, optimality, parameters, workers=0)\n"
    "--\n"
    "\n"
    "Batch-evaluate Cartesian Pontryagin controls.",
    nullptr};

constexpr FnSpec pontryagin_equinoctial_control_spec{
    "pontryagin_equinoctial_control",
    "pontryagin_equinoctial_control(state, optimality, parameters)\n"
    "--\n"
    "\n"
    "Return `(throttle, RTN direction, switching_function)` for\n"
    "modified-equinoctial Pontryagin dynamics.",
    nullptr};

constexpr FnSpec pontryagin_equinoctial_control_batch_spec{
    "pontryagin_equinoctial_control_batch",
    "pontryagin_equinoctial_control_batch(states, optimality, parameters, workers=0)\n"
    "--\n"
    "\n"
    "Batch-evaluate modified-equinoctial Pontryagin controls.",
    nullptr};

constexpr FnSpec pontryagin_cartesian_hamiltonian_spec{
    "pontryagin_cartesian_hamiltonian",
    "pontryagin_cartesian_hamiltonian(state, optimality, parameters)\n"
    "--\n"
    "\n"
    "Evaluate the minimized Cartesian Pontryagin Hamiltonian.",
    nullptr};

constexpr FnSpec pontryagin_cartesian_hamiltonian_batch_spec{
    "pontryagin_cartesian_hamiltonian_batch",
    "pontryagin_cartesian_hamiltonian_batch(states, optimality, parameters, workers=0)\n"
    "--\n"
    "\n"
    "Batch-evaluate minimized Cartesian Pontryagin Hamiltonians.",
    nullptr};

constexpr FnSpec pontryagin_equinoctial_hamiltonian_spec{
    "pontryagin_equinoctial_hamiltonian",
    "pontryagin_equinoctial_hamiltonian(state, optimality, parameters)\n"
    "--\n"
    "\n"
    "Evaluate the minimized modified-equinoctial Pontryagin Hamiltonian.",
    nullptr};

constexpr FnSpec pontryagin_equinoctial_hamiltonian_batch_spec{
    "pontryagin_equinoctial_hamiltonian_batch",
    "pontryagin_equinoctial_hamiltonian_batch(states, optimality, parameters, workers=0)\n"
    "--\n"
    "\n"
    "Batch-evaluate minimized equinoctial Pontryagin Hamiltonians.",
    nullptr};

}  // namespace

std::span<PyMethodDef> dynamics_functions() {
    static PyMethodDef defs[] = {
        method_def<kepler_rhs_spec>(),
        method_def<kepler_rhs_batch_spec>(),
        method_def<cr3bp_rhs_spec>(),
        method_def<cr3bp_rhs_batch_spec>(),
        method_def<bcp_rhs_spec>(),
        method_def<bcp_rhs_batch_spec>(),
        method_def<cr3bp_effective_potential_spec>(),
        method_def<cr3bp_effective_potential_batch_spec>(),
        method_def<cr3bp_jacobi_constant_spec>(),
        method_def<cr3bp_jacobi_constant_batch_spec>(),
        method_def<zoh_kepler_rhs_spec>(),
        method_def<zoh_kepler_rhs_batch_spec>(),
        method_def<zoh_cr3bp_rhs_spec>(),
        method_def<zoh_cr3bp_rhs_batch_spec>(),
        method_def<zoh_equinoctial_rhs_spec>(),
        method_def<zoh_equinoctial_rhs_batch_spec>(),
        method_def<zoh_solar_sail_rhs_spec>(),
        method_def<zoh_solar_sail_rhs_batch_spec>(),
    };
    return defs;
}

std::span<PyMethodDef> pontryagin_functions() {
    static PyMethodDef defs[] = {
        method_def<pontryagin_cartesian_rhs_spec>(),
        method_def<pontryagin_cartesian_rhs_batch_spec>(),
        method_def<pontryagin_equinoctial_rhs_spec>(),
        method_def<pontryagin_equinoctial_rhs_batch_spec>(),
        method_def<pontryagin_cartesian_control_spec>(),
        method_def<pontryagin_cartesian_control_batch_spec>(),
        method_def<pontryagin_equinoctial_control_spec>(),
        method_def<pontryagin_equinoctial_control_batch_spec>(),
        method_def<pontryagin_cartesian_hamiltonian_spec>(),
        method_def<pontryagin_cartesian_hamiltonian_batch_spec>(),
        method_def<pontryagin_equinoctial_hamiltonian_spec>(),
        method_def<pontryagin_equinoctial_hamiltonian_batch_spec>(),
    };
    return defs;
}

}  // namespace orvex::py
