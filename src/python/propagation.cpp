#include "registry.hpp"

#include "bind/entry.hpp"

namespace orvex::py {

namespace {

constexpr FnSpec propagate_lagrangian_spec{
    "propagate_lagrangian",
    "propagate_lagrangian(state, time, mu)\n"
    "--\n"
    "\n"
    "Propagate a Cartesian state with elliptic/hyperbolic Lagrange coefficients.",
    nullptr};

constexpr FnSpec propagate_universal_spec{
    "propagate_universal",
    "propagate_universal(state, time, mu)\n"
    "--\n"
    "\n"
    "Propagate a Cartesian state with the universal-variable formulation.",
    nullptr};

constexpr FnSpec propagate_keplerian_spec{
    "propagate_keplerian",
    "propagate_keplerian(state, time, mu)\n"
    "--\n"
    "\n"
    "Propagate by advancing the mean anomaly of classical elements.",
    nullptr};

constexpr FnSpec propagate_lagrangian_with_stm_spec{
    "propagate_lagrangian_with_stm",
    "propagate_lagrangian_with_stm(state, time, mu)\n"
    "--\n"
    "\n"
    "Propagate and return the row-major Lagrangian state-transition matrix.",
    nullptr};

constexpr FnSpec state_transition_matrix_lagrangian_spec{
    "state_transition_matrix_lagrangian",
    "state_transition_matrix_lagrangian(state, time, mu)\n"
    "--\n"
    "\n"
    "Return the row-major Lagrangian state-transition matrix.",
    nullptr};

constexpr FnSpec state_transition_matrix_reynolds_spec{
    "state_transition_matrix_reynolds",
    "state_transition_matrix_reynolds(initial_state, final_state, time, mu)\n"
    "--\n"
    "\n"
    "Return the row-major Reynolds state-transition matrix.",
    nullptr};

constexpr FnSpec propagate_lagrangian_batch_spec{
    "propagate_lagrangian_batch",
    "propagate_lagrangian_batch(states, times, mu, workers=0)\n"
    "--\n"
    "\n"
    "Propagate `N x 6` states for `N` durations, releasing the Python GIL.",
    nullptr};

constexpr FnSpec propagate_universal_batch_spec{
    "propagate_universal_batch",
    "propagate_universal_batch(states, times, mu, workers=0)\n"
    "--\n"
    "\n"
    "Universally propagate `N x 6` states for `N` durations, releasing the GIL.",
    nullptr};

constexpr FnSpec propagate_keplerian_batch_spec{
    "propagate_keplerian_batch",
    "propagate_keplerian_batch(states, times, mu, workers=0)\n"
    "--\n"
    "\n"
    "Keplerian-propagate `N x 6` states for `N` durations, releasing the GIL.",
    nullptr};

constexpr FnSpec propagate_lagrangian_with_stm_batch_spec{
    "propagate_lagrangian_with_stm_batch",
    "propagate_lagrangian_with_stm_batch(states, times, mu, workers=0)\n"
    "--\n"
    "\n"
    "Propagate `N` states and analytic STMs, releasing the GIL.",
    nullptr};

constexpr FnSpec propagate_lagrangian_grid_spec{
    "propagate_lagrangian_grid",
    "propagate_lagrangian_grid(state, time_grid, mu, workers=0)\n"
    "--\n"
    "\n"
    "Propagate one state over a time grid relative to its first entry.",
    nullptr};

}  // namespace

std::span<PyMethodDef> propagation_functions() {
    static PyMethodDef defs[] = {
        method_def<propagate_lagrangian_spec>(),
        method_def<propagate_universal_spec>(),
        method_def<propagate_keplerian_spec>(),
        method_def<propagate_lagrangian_with_stm_spec>(),
        method_def<state_transition_matrix_lagrangian_spec>(),
        method_def<state_transition_matrix_reynolds_spec>(),
        method_def<propagate_lagrangian_batch_spec>(),
        method_def<propagate_universal_batch_spec>(),
        method_def<propagate_keplerian_batch_spec>(),
        method_def<propagate_lagrangian_with_stm_batch_spec>(),
        method_def<propagate_lagrangian_grid_spec>(),
    };
    return defs;
}

}  // namespace orvex::py
