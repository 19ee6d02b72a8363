#include "registry.hpp"

#include "bind/entry.hpp"

namespace orvex::py {

namespace {

constexpr FnSpec propagate_zoh_kepler_spec{
    "propagate_zoh_kepler",
    "propagate_zoh_kepler(state, boundaries, controls, mass_flow_coefficient, backward=False, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None)\n"
    "--\n"
    "\n"
    "Propagate a piecewise-constant low-thrust Kepler schedule.",
    nullptr};

constexpr FnSpec propagate_zoh_kepler_batch_spec{
    "propagate_zoh_kepler_batch",
    "propagate_zoh_kepler_batch(states, boundaries, controls, mass_flow_coefficient, backward=False, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None, workers=0)\n"
    "--\n"
    "\n"
    "Batch-propagate piecewise-constant low-thrust Kepler schedules.",
    nullptr};

constexpr FnSpec propagate_zoh_cr3bp_spec{
    "propagate_zoh_cr3bp",
    "propagate_zoh_cr3bp(state, boundaries, controls, mass_flow_coefficient, mu, backward=False, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None)\n"
    "--\n"
    "\n"
    "Propagate a piecewise-constant low-thrust CR3BP schedule.",
    nullptr};

constexpr FnSpec propagate_zoh_cr3bp_batch_spec{
    "propagate_zoh_cr3bp_batch",
    "propagate_zoh_cr3bp_batch(states, boundaries, controls, mass_flow_coefficient, mu, backward=False, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None, workers=0)\n"
    "--\n"
    "\n"
    "Batch-propagate piecewise-constant low-thrust CR3BP schedules.",
    nullptr};

constexpr FnSpec propagate_zoh_equinoctial_spec{
    "propagate_zoh_equinoctial",
    "propagate_zoh_equinoctial(state, boundaries, controls, mass_flow_coefficient, backward=False, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None)\n"
    "--\n"
    "\n"
    "Propagate a piecewise-constant modified-equinoctial low-thrust schedule.",
    nullptr};

constexpr FnSpec propagate_zoh_equinoctial_batch_spec{
    "propagate_zoh_equinoctial_batch",
    "propagate_zoh_equinoctial_batch(states, boundaries, controls, mass_flow_coefficient, backward=False, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None, workers=0)\n"
    "--\n"
    "\n"
    "Batch-propagate piecewise-constant equinoctial schedules.",
    nullptr};

constexpr FnSpec propagate_zoh_solar_sail_spec{
    "propagate_zoh_solar_sail",
    "propagate_zoh_solar_sail(state, boundaries, controls, lightness, backward=False, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None)\n"
    "--\n"
    "\n"
    "Propagate a piecewise-constant ideal solar-sail attitude schedule.",
    nullptr};

constexpr FnSpec propagate_zoh_solar_sail_batch_spec{
    "propagate_zoh_solar_sail_batch",
    "propagate_zoh_solar_sail_batch(states, boundaries, controls, lightness, backward=False, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None, workers=0)\n"
    "--\n"
    "\n"
    "Batch-propagate piecewise-constant ideal solar-sail schedules.",
    nullptr};

constexpr FnSpec propagate_kepler_dynamics_spec{
    "propagate_kepler_dynamics",
    "propagate_kepler_dynamics(state, final_time, mu, initial_time=0.0, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None)\n"
    "--\n"
    "\n"
    "Adaptively propagate evaluated two-body dynamics.",
    nullptr};

constexpr FnSpec propagate_kepler_dynamics_batch_spec{
    "propagate_kepler_dynamics_batch",
    "propagate_kepler_dynamics_batch(states, final_times, mu, initial_time=0.0, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None, workers=0)\n"
    "--\n"
    "\n"
    "Batch-propagate evaluated two-body dynamics.",
    nullptr};

constexpr FnSpec propagate_cr3bp_spec{
    "propagate_cr3bp",
    "propagate_cr3bp(state, final_time, mu, initial_time=0.0, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None)\n"
    "--\n"
    "\n"
    "Adaptively propagate CR3BP dynamics.",
    nullptr};

constexpr FnSpec propagate_cr3bp_batch_spec{
    "propagate_cr3bp_batch",
    "propagate_cr3bp_batch(states, final_times, mu, initial_time=0.0, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None, workers=0)\n"
    "--\n"
    "\n"
    "Batch-propagate CR3BP dynamics.",
    nullptr};

constexpr FnSpec propagate_bcp_spec{
    "propagate_bcp",
    "propagate_bcp(state, final_time, mu, mu_sun, rho_sun, omega_sun, initial_time=0.0, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None)\n"
    "--\n"
    "\n"
    "Adaptively propagate time-dependent bicircular dynamics.",
    nullptr};

constexpr FnSpec propagate_bcp_batch_spec{
    "propagate_bcp_batch",
    "propagate_bcp_batch(states, final_times, mu, mu_sun, rho_sun, omega_sun, initial_time=0.0, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None, workers=0)\n"
    "--\n"
    "\n"
    "Batch-propagate bicircular dynamics.",
    nullptr};

constexpr FnSpec propagate_kepler_dynamics_with_stm_spec{
    "propagate_kepler_dynamics_with_stm",
    "propagate_kepler_dynamics_with_stm(state, final_time, mu, initial_time=0.0, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None)\n"
    "--\n"
    "\n"
    "Propagate evaluated two-body dynamics with a 6 × 6 STM.",
    nullptr};

constexpr FnSpec propagate_kepler_dynamics_with_stm_batch_spec{
    "propagate_kepler_dynamics_with_stm_batch",
    "propagate_kepler_dynamics_with_stm_batch(states, final_times, mu, initial_time=0.0, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None, workers=0)\n"
    "--\n"
    "\n"
    "Batch-propagate evaluated two-body dynamics and STMs.",
    nullptr};

constexpr FnSpec propagate_cr3bp_with_stm_spec{
    "propagate_cr3bp_with_stm",
    "propagate_cr3bp_with_stm(state, final_time, mu, initial_time=0.0, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None)\n"
    "--\n"
    "\n"
    "Propagate CR3BP dynamics with a 6 × 6 STM.",
    nullptr};

constexpr FnSpec propagate_cr3bp_with_stm_batch_spec{
    "propagate_cr3bp_with_stm_batch",
    "propagate_cr3bp_with_stm_batch(states, final_times, mu, initial_time=0.0, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None, workers=0)\n"
    "--\n"
    "\n"
    "Batch-propagate CR3BP dynamics and STMs.",
    nullptr};

constexpr FnSpec propagate_bcp_with_stm_spec{
    "propagate_bcp_with_stm",
    "propagate_bcp_with_stm(state, final_time, mu, mu_sun, rho_sun, omega_sun, initial_time=0.0, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None)\n"
    "--\n"
    "\n"
    "Propagate bicircular dynamics with a 6 × 6 STM.",
    nullptr};

constexpr FnSpec propagate_bcp_with_stm_batch_spec{
    "propagate_bcp_with_stm_batch",
    "propagate_bcp_with_stm_batch(states, final_times, mu, mu_sun, rho_sun, omega_sun, initial_time=0.0, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None, workers=0)\n"
    "--\n"
    "\n"
    "Batch-propagate bicircular dynamics and STMs.",
    nullptr};

constexpr FnSpec propagate_pontryagin_cartesian_spec{
    "propagate_pontryagin_cartesian",
    "propagate_pontryagin_cartesian(state, final_time, optimality, parameters, initial_time=0.0, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None)\n"
    "--\n"
    "\n"
    "Propagate Cartesian Pontryagin state/costate dynamics.",
    nullptr};

constexpr FnSpec propagate_pontryagin_cartesian_batch_spec{
    "propagate_pontryagin_cartesian_batch",
    "propagate_pontryagin_cartesian_batch(states, final_times, optimality, parameters, initial_time=0.0, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None, workers=0)\n"
    "--\n"
    "\n"
    "Batch-propagate Cartesian Pontryagin states.",
    nullptr};

constexpr FnSpec propagate_pontryagin_equinoctial_spec{
    "propagate_pontryagin_equinoctial",
    "propagate_pontryagin_equinoctial(state, final_time, optimality, parameters, initial_time=0.0, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None)\n"
    "--\n"
    "\n"
    "Propagate modified-equinoctial Pontryagin state/costate dynamics.",
    nullptr};

constexpr FnSpec propagate_pontryagin_equinoctial_batch_spec{
    "propagate_pontryagin_equinoctial_batch",
    "propagate_pontryagin_equinoctial_batch(states, final_times, optimality, parameters, initial_time=0.0, relative_tolerance=1e-12, absolute_tolerance=1e-12, maximum_step=None, workers=0)\n"
    "--\n"
    "\n"
    "Batch-propagate modified-equinoctial Pontryagin states.",
    nullptr};

}  // namespace

std::span<PyMethodDef> schedule_propagation_functions() {
    static PyMethodDef defs[] = {
        method_def<propagate_zoh_kepler_spec>(),
        method_def<propagate_zoh_kepler_batch_spec>(),
        method_def<propagate_zoh_cr3bp_spec>(),
        method_def<propagate_zoh_cr3bp_batch_spec>(),
        method_def<propagate_zoh_equinoctial_spec>(),
        method_def<propagate_zoh_equinoctial_batch_spec>(),
        method_def<propagate_zoh_solar_sail_spec>(),
        method_def<propagate_zoh_solar_sail_batch_spec>(),
    };
    return defs;
}

std::span<PyMethodDef> numerical_propagation_functions() {
    static PyMethodDef defs[] = {
        method_def<propagate_kepler_dynamics_spec>(),
        method_def<propagate_kepler_dynamics_batch_spec>(),
        method_def<propagate_cr3bp_spec>(),
        method_def<propagate_cr3bp_batch_spec>(),
        method_def<propagate_bcp_spec>(),
        method_def<propagate_bcp_batch_spec>(),
        method_def<propagate_kepler_dynamics_with_stm_spec>(),
        method_def<propagate_kepler_dynamics_with_stm_batch_spec>(),
        method_def<propagate_cr3bp_with_stm_spec>(),
        method_def<propagate_cr3bp_with_stm_batch_spec>(),
        method_def<propagate_bcp_with_stm_spec>(),
        method_def<propagate_bcp_with_stm_batch_spec>(),
    };
    return defs;
}

std::span<PyMethodDef> pontryagin_propagation_functions() {
    static PyMethodDef defs[] = {
        method_def<propagate_pontryagin_cartesian_spec>(),
        method_def<propagate_pontryagin_cartesian_batch_spec>(),
        method_def<propagate_pontryagin_equinoctial_spec>(),
        method_def<propagate_pontryagin_equinoctial_batch_spec>(),
    };
    return defs;
}

}  // namespace orvex::py
